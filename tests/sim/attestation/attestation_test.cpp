// SPDX-License-Identifier: Apache-2.0
#include "sim/attestation/attestation.h"

#include <gmock/gmock.h>
#include <openssl/pem.h>
#include <sys/stat.h>

#include <algorithm>
#include <thread>

#include "sim/attestation/factory_chain.h"
#include "tests/sim/simulated_device.h"
#include "tests/support/hex.h"

namespace orx_sim {
namespace {

using km::KeyPurpose;
using orx_test::FromHex;
using Chain = std::vector<km::Certificate>;

KeyParams Request(KeyPurpose purpose = KeyPurpose::SIGN) {
  return EcRequest(purpose);
}

km::KeyParameter Text(Tag tag, const std::string& text) {
  return BlobParam(tag, Bytes(text.begin(), text.end()));
}

constexpr ErrorCode kOk = ErrorCode::OK;
constexpr ErrorCode kArgument = ErrorCode::INVALID_ARGUMENT;
constexpr ErrorCode kBlob = ErrorCode::INVALID_KEY_BLOB;
constexpr ErrorCode kCurve = ErrorCode::UNSUPPORTED_EC_CURVE;
constexpr ErrorCode kIds = ErrorCode::CANNOT_ATTEST_IDS;
constexpr ErrorCode kLength = ErrorCode::INVALID_INPUT_LENGTH;
constexpr ErrorCode kPurpose = ErrorCode::INCOMPATIBLE_PURPOSE;
constexpr ErrorCode kSize = ErrorCode::UNSUPPORTED_KEY_SIZE;

ErrorCode Generate(Services& services, const KeyParams& params,
                   const std::optional<km::AttestationKey>& attestation_key = std::nullopt) {
  km::KeyCreationResult result;
  const ErrorCode code = CodeOf(services.keymint->generateKey(params, attestation_key, &result));
  EXPECT_EQ(result == km::KeyCreationResult(), code != kOk);
  return code;
}

// A key that must come to be.
km::KeyCreationResult Generated(Services& services, const KeyParams& params,
                                const std::optional<km::AttestationKey>& attestation_key = {}) {
  km::KeyCreationResult result;
  EXPECT_EQ(CodeOf(services.keymint->generateKey(params, attestation_key, &result)), kOk);
  return result;
}

km::AttestationKey AsAttestationKey(const km::KeyCreationResult& key) {
  return {key.keyBlob, {}, DefaultSubjectName()};
}

std::vector<bssl::UniquePtr<X509>> Parsed(const Chain& chain) {
  std::vector<bssl::UniquePtr<X509>> certificates;
  for (const auto& one : chain) certificates.push_back(ParseCertificate(one.encodedCertificate));
  return certificates;
}

bool Contains(const Bytes& whole, const Bytes& part) {
  return std::search(whole.begin(), whole.end(), part.begin(), part.end()) != whole.end();
}

Bytes Record(const km::KeyCreationResult& key) {
  return Extension(Parsed(key.certificateChain).front().get(), kAttestationOid);
}

// What the openssl command says about a chain whose last certificate it is told to trust.
int OpensslVerify(const Chain& chain, const std::string& options = "") {
  const orx_test::TempFolder folder;
  const auto certificates = Parsed(chain);
  for (size_t i = 0; i < certificates.size(); ++i) {
    const char* const name = i == 0 ? "leaf" : i + 1 == certificates.size() ? "root" : "between";
    FILE* const file = fopen((folder / name).c_str(), "a");
    EXPECT_TRUE(PEM_write_X509(file, certificates[i].get()));
    fclose(file);
  }
  return system(("cd " + folder.path() +
                 " && openssl verify -x509_strict -CAfile root -untrusted between " + options +
                 " leaf >/dev/null 2>&1")
                    .c_str());
}

TEST(AttestationTest, FactoryKeysCertifyAnAttestedKeyWithAChainOfFour) {
  TestDevice device("strongbox-attestation = factory");
  std::vector<Chain> chains;
  for (Services* services : {&device.tee(), &device.strongbox()}) {
    const auto key = Generated(*services, Attested(Request(KeyPurpose::ATTEST_KEY)));
    chains.push_back(key.certificateChain);
    ASSERT_EQ(chains.back().size(), 4u);
    EXPECT_EQ(OpensslVerify(chains.back()), 0);
    EXPECT_TRUE(Contains(Record(key), FromHex("010100 0a0102 0420"))) << "unlocked, unverified";
  }
  EXPECT_EQ(chains[0][3], chains[1][3]) << "one root";
  EXPECT_NE(chains[0][1], chains[1][1]) << "keys of their own";
}

TEST(AttestationTest, RecordListsWhatTheDeviceEnforcesAndWhatTheCallerSays) {
  TestDevice device("os-patch-level = 202401\nboot-patch-level = 20240105");
  const Bytes record = Record(Generated(device.tee(), Attested(Request())));
  for (const char* field : {
           "0202012c 0a0101 0202012c 0a0101 0403 66756e 0400",  // version, level, challenge
           "3009 bf854505 0403666565 30",                       // software-enforced list
           "a105 3103 020102",                                  // purpose
           "a304 02020100",                                     // size
           "bf853e03 020100",                                   // origin
           "bf854205 02030316a1",                               // OS patch level
           "bf854f06 02040134d6e9",                             // boot patch level
       }) {
    EXPECT_TRUE(Contains(record, FromHex(field))) << field;
  }
  device.Boot({"keymint-version=1"});
  EXPECT_TRUE(Contains(Record(Generated(device.tee(), Attested(Request()))),
                       FromHex("020164 0a0101 020164 0a0101")));
}

TEST(AttestationTest, GenerateKeyChecksItsParameters) {
  TestDevice device;
  const KeyParams ec = Request();
  const KeyParams bare_ec = RequestOf(km::Algorithm::EC, KeyPurpose::SIGN);
  const KeyParams rsa = RequestOf(km::Algorithm::RSA, KeyPurpose::SIGN);
  const KeyParams aes = {{Tag::ALGORITHM, km::Algorithm::AES}};
  const auto size = [](int bits) { return UintParam(Tag::KEY_SIZE, bits); };
  const auto curve = [](km::EcCurve value) { return km::KeyParameter{Tag::EC_CURVE, value}; };
  const km::KeyParameter f4 = UlongParam(Tag::RSA_PUBLIC_EXPONENT, 65537);
  const std::tuple<const char*, KeyParams, ErrorCode, ErrorCode> rows[] = {
      {"no algorithm", {}, ErrorCode::UNSUPPORTED_ALGORITHM, ErrorCode::UNSUPPORTED_ALGORITHM},
      {"no curve", With(bare_ec, {size(256)}), kCurve, kCurve},
      {"size of another curve", With(ec, {size(384)}), kArgument, kArgument},
      {"P-521", With(bare_ec, {curve(km::EcCurve::P_521)}), kOk, kCurve},
      {"25519", With(bare_ec, {curve(km::EcCurve::CURVE_25519)}), kCurve, kCurve},
      {"no purpose", Without(ec, Tag::PURPOSE), kOk, kOk},
      {"attests and signs", With(ec, {{Tag::PURPOSE, KeyPurpose::ATTEST_KEY}}), kPurpose, kPurpose},
      {"early boot", With(ec, {{Tag::EARLY_BOOT_ONLY, true}}), ErrorCode::EARLY_BOOT_ENDED,
       ErrorCode::EARLY_BOOT_ENDED},
      {"unique attestation", With(Attested(ec), {{Tag::DEVICE_UNIQUE_ATTESTATION, true}}),
       kArgument, kIds},
      {"RSA-2048", With(rsa, {f4, size(2048)}), kOk, kOk},
      {"RSA without size", With(rsa, {f4}), kSize, kSize},
      {"RSA without exponent", With(rsa, {size(2048)}), kArgument, kArgument},
      {"RSA-1024", With(rsa, {f4, size(1024)}), kSize, kSize},
      {"AES without size", aes, kSize, kSize},
      {"AES ignores attestation", With(aes, {size(128), Text(Tag::ATTESTATION_CHALLENGE, "fun")}),
       kOk, kOk},
      {"AES-256", With(aes, {size(256)}), kSize, kSize},
      {"3DES",
       {{Tag::ALGORITHM, km::Algorithm::TRIPLE_DES}, size(168)},
       ErrorCode::UNSUPPORTED_ALGORITHM,
       ErrorCode::UNSUPPORTED_ALGORITHM},
  };
  for (const auto& [title, params, tee, strongbox] : rows) {
    EXPECT_EQ(Generate(device.tee(), params), tee) << title;
    EXPECT_EQ(Generate(device.strongbox(), params), strongbox) << title;
  }
}

TEST(AttestationTest, ChallengeAttestationKeyAndApplicationIdDecide) {
  TestDevice device;
  const auto attest_key =
      AsAttestationKey(Generated(device.tee(), Request(KeyPurpose::ATTEST_KEY)));
  const auto challenge = [](size_t length) {
    return BlobParam(Tag::ATTESTATION_CHALLENGE, Bytes(length, 'c'));
  };
  const auto application = [](size_t length) {
    return BlobParam(Tag::ATTESTATION_APPLICATION_ID, Bytes(length, 'a'));
  };
  constexpr ErrorCode kNoChallenge = ErrorCode::ATTESTATION_CHALLENGE_MISSING;
  constexpr ErrorCode kNoApplication = ErrorCode::ATTESTATION_APPLICATION_ID_MISSING;
  const std::tuple<const char*, KeyParams, ErrorCode, ErrorCode> rows[] = {
      {"nothing", {}, kOk, kNoChallenge},
      {"application", {application(3)}, kOk, kNoChallenge},
      {"challenge", {challenge(3)}, kNoApplication, kNoApplication},
      {"both", {challenge(3), application(3)}, kOk, kOk},
      {"empty challenge", {challenge(0), application(3)}, kOk, kOk},
      {"longest", {challenge(128), application(1024)}, kOk, kOk},
      {"long challenge", {challenge(129), application(3)}, kLength, kLength},
      {"long application", {challenge(3), application(1025)}, kLength, kLength},
  };
  for (const auto& [title, more, without_key, with_key] : rows) {
    const KeyParams params = With(Request(), more);
    EXPECT_EQ(Generate(device.tee(), params), without_key) << title;
    EXPECT_EQ(Generate(device.tee(), params, attest_key), with_key) << title;
  }
}

TEST(AttestationTest, ImportedKeysAreAttestedUnderTheSameRulesButForOneCode) {
  TestDevice device;
  const auto attest_key =
      AsAttestationKey(Generated(device.tee(), Request(KeyPurpose::ATTEST_KEY)));
  const KeyParams params = Request();
  const auto import = [&](const KeyParams& request,
                          const std::optional<km::AttestationKey>& attestation_key) {
    km::KeyCreationResult result;
    const ErrorCode code = CodeOf(device.tee().keymint->importKey(
        request, km::KeyFormat::PKCS8, Pkcs8(NewEcPair(NID_X9_62_prime256v1)), attestation_key,
        &result));
    return std::make_pair(code, result.certificateChain.size());
  };
  EXPECT_EQ(import(params, {}), std::make_pair(kOk, size_t{1}));
  EXPECT_EQ(import(Attested(params), {}), std::make_pair(kOk, size_t{4}));
  EXPECT_EQ(import(Attested(params), attest_key), std::make_pair(kOk, size_t{1}));
  EXPECT_EQ(import(params, attest_key), std::make_pair(kArgument, size_t{0}));
}

TEST(AttestationTest, AttestationKeyMustBeUsableAndMadeForIt) {
  TestDevice device;
  const auto made = [](Services& services, const KeyParams& params) {
    return AsAttestationKey(Generated(services, params));
  };
  const KeyParams owner = {Text(Tag::APPLICATION_ID, "me")};
  const auto usable = made(device.tee(), Request(KeyPurpose::ATTEST_KEY));
  const auto owned = made(device.tee(), With(Request(KeyPurpose::ATTEST_KEY), owner));
  const auto symmetric = made(device.tee(), {{Tag::ALGORITHM, km::Algorithm::AES},
                                             UintParam(Tag::KEY_SIZE, 128),
                                             {Tag::PURPOSE, KeyPurpose::ATTEST_KEY}});
  const Bytes name = DefaultSubjectName();
  const Bytes cut(usable.keyBlob.begin(), usable.keyBlob.end() - 1);
  const std::tuple<const char*, km::AttestationKey, ErrorCode> rows[] = {
      {"usable", usable, kOk},
      {"signing key", made(device.tee(), Request()), kPurpose},
      {"symmetric key", symmetric, kPurpose},
      {"no issuer", {usable.keyBlob, {}, {}}, kArgument},
      {"issuer is no Name", {usable.keyBlob, {}, {1, 2}}, ErrorCode::INVALID_ISSUER_SUBJECT},
      {"of the other instance", made(device.strongbox(), Request(KeyPurpose::ATTEST_KEY)), kBlob},
      {"cut", {cut, {}, name}, kBlob},
      {"empty blob", {{}, {}, name}, kBlob},
      {"owner not presented", owned, kBlob},
      {"owner presented", {owned.keyBlob, owner, name}, kOk},
  };
  for (const auto& [title, key, code] : rows) {
    EXPECT_EQ(Generate(device.tee(), Attested(Request()), key), code) << title;
  }
  device.Boot({"os-patch-level=209901"});
  EXPECT_EQ(Generate(device.tee(), Attested(Request()), usable), ErrorCode::KEY_REQUIRES_UPGRADE);
}

const std::pair<Tag, std::string> kOwnIds[] = {
    {Tag::ATTESTATION_ID_BRAND, "acme"},
    {Tag::ATTESTATION_ID_DEVICE, "phone"},
    {Tag::ATTESTATION_ID_PRODUCT, "phone_eu"},
    {Tag::ATTESTATION_ID_SERIAL, "S1"},
    {Tag::ATTESTATION_ID_IMEI, "490154203237518"},
    {Tag::ATTESTATION_ID_MEID, "A0000000002329"},
    {Tag::ATTESTATION_ID_MANUFACTURER, "ACME"},
    {Tag::ATTESTATION_ID_MODEL, "Phone 1"},
    {Tag::ATTESTATION_ID_SECOND_IMEI, "490154203237526"},
};

TEST(AttestationTest, OwnIdentifiersAreAttestedAndForeignOnesFailTheWholeRequest) {
  TestDevice device;
  KeyParams all = Attested(Request());
  for (const auto& [tag, value] : kOwnIds) {
    const km::KeyParameter own = Text(tag, value);
    const auto key = Generated(device.tee(), With(Attested(Request()), {own}));
    EXPECT_TRUE(Contains(Record(key), Bytes(value.begin(), value.end()))) << value;
    EXPECT_FALSE(Has(key.keyCharacteristics.at(0).authorizations, tag)) << value;
    for (const std::string& foreign : {value + " ", value.substr(1), value + '\0', std::string()}) {
      EXPECT_EQ(Generate(device.tee(), With(all, {Text(tag, foreign)})), kIds) << foreign;
    }
    all.push_back(own);
  }
  EXPECT_EQ(Generate(device.tee(), all), kOk);
}

TEST(AttestationTest, IdentifiersAreThoseThatTheFactoryWroteUntilTheyAreDestroyed) {
  TestDevice device("provisioned-ids = model=Phone 0,brand=");
  const auto attest = [&](Tag tag, const char* value) {
    return Generate(device.tee(), With(Attested(Request()), {Text(tag, value)}));
  };
  EXPECT_EQ(attest(Tag::ATTESTATION_ID_BRAND, "acme"), kIds);
  EXPECT_EQ(attest(Tag::ATTESTATION_ID_MODEL, "Phone 1"), kIds);
  EXPECT_EQ(attest(Tag::ATTESTATION_ID_MODEL, "Phone 0"), kOk);
  // Below API level 34 the names stand in other properties.
  device.Boot({"provisioned-ids=", "ro.product.first_api_level=33", "ro.product.brand=elder"});
  EXPECT_EQ(attest(Tag::ATTESTATION_ID_BRAND, "elder"), kOk);
  // A KeyMint that does not know the tag yet ignores it.
  EXPECT_EQ(attest(Tag::ATTESTATION_ID_SECOND_IMEI, "1"), kIds);
  device.Boot({"keymint-version=2"});
  EXPECT_EQ(attest(Tag::ATTESTATION_ID_SECOND_IMEI, "1"), kOk);
  EXPECT_EQ(attest(Tag::ATTESTATION_ID_IMEI, "1"), kIds);
  EXPECT_TRUE(device.strongbox().keymint->destroyAttestationIds().isOk());
  EXPECT_EQ(attest(Tag::ATTESTATION_ID_BRAND, "elder"), kIds);
  device.Boot();
  EXPECT_EQ(attest(Tag::ATTESTATION_ID_BRAND, "elder"), kIds);
}

TEST(AttestationTest, FactoryChainIsKeptPrivatelyUntilItsSettingsChange) {
  TestDevice device;
  const auto above = [&] {
    Chain chain = Generated(device.tee(), Attested(Request())).certificateChain;
    chain.erase(chain.begin());
    return chain;
  };
  const Chain first = above();
  device.Boot();
  EXPECT_EQ(above(), first);
  struct stat status {};
  ASSERT_EQ(stat(device.folder().File("attestation.pem").c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 0777, 0600u);
  device.Boot({"attestation-expired=yes"});
  const Chain expired = above();
  EXPECT_NE(OpensslVerify(expired), 0);
  EXPECT_EQ(OpensslVerify(expired, "-no_check_time"), 0);
}

TEST(AttestationTest, AllWhoComeFirstGetTheSameFactoryChain) {
  TestDevice device;
  std::vector<std::vector<Bytes>> chains(8);
  std::vector<std::thread> threads;
  for (auto& chain : chains) {
    threads.emplace_back([&device, &chain] {
      std::string error;
      chain = OpenFactoryChain(device.folder().path(), kTee, {}, &error).certificates;
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(chains[0].size(), 3u);
  EXPECT_EQ(chains, std::vector<std::vector<Bytes>>(chains.size(), chains[0]));
}

TEST(AttestationTest, ADamagedChainFileIsNotReplacedSilently) {
  TestDevice device;
  const std::string path = device.folder().File("attestation.pem");
  std::string error;
  for (const std::string& text : {std::string(), std::string("-----BEGIN PRIVATE KEY-----\n")}) {
    ASSERT_TRUE(ReplaceFile(path, text, &error)) << error;
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(Generate(device.tee(), Attested(Request())), ErrorCode::UNKNOWN_ERROR);
    EXPECT_THAT(::testing::internal::GetCapturedStderr(), ::testing::HasSubstr(path + ": damaged"));
    std::string now;
    ASSERT_TRUE(ReadFile(path, &now, &error)) << error;
    EXPECT_EQ(now, text);
  }
}

}  // namespace
}  // namespace orx_sim
