// SPDX-License-Identifier: Apache-2.0
#include "sim/attestation/attestation.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <filesystem>
#include <thread>

#include "sim/attestation/factory_chain.h"
#include "tests/sim/simulated_device.h"
#include "tests/support/certificate_builder.h"
#include "tests/support/hex.h"

namespace orx_sim {
namespace {

using km::KeyPurpose;
using Chain = std::vector<km::Certificate>;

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

km::AttestationKey NewAttestationKey(Services& services,
                                     const KeyParams& params = EcRequest(KeyPurpose::ATTEST_KEY)) {
  return {Generated(services, params).keyBlob, {}, DefaultSubjectName()};
}

bool Contains(const Bytes& whole, const Bytes& part) {
  return std::search(whole.begin(), whole.end(), part.begin(), part.end()) != whole.end();
}

Bytes Record(const km::KeyCreationResult& key) {
  const auto certificate = ParseCertificate(key.certificateChain.at(0).encodedCertificate);
  return Extension(certificate.get(), kAttestationOid);
}

TEST(AttestationTest, RecordIsOfTheInterfaceTheCallerAndTheKey) {
  TestDevice device("os-patch-level = 202401\nkeymint-version = 1");
  const Bytes record = Record(Generated(device.tee(), Attested(EcRequest())));
  for (const char* field : {
           "020164 0a0101 020164 0a0101 0403 66756e 0400"  // version, level, challenge
           "3009 bf854505 0403666565 30",                  // software-enforced list
           "bf854205 02030316a1",                          // OS patch level
       }) {
    EXPECT_TRUE(Contains(record, orx_test::FromHex(field))) << field;
  }
}

TEST(AttestationTest, GenerateKeyChecksItsParameters) {
  TestDevice device;
  const KeyParams ec = EcRequest();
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
      {"AES without size", aes, kSize, kSize},
      {"AES ignores attestation", With(Attested(aes), {size(128)}), kOk, kOk},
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
  const auto attest_key = NewAttestationKey(device.tee());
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
    const KeyParams params = With(EcRequest(), more);
    EXPECT_EQ(Generate(device.tee(), params), without_key) << title;
    EXPECT_EQ(Generate(device.tee(), params, attest_key), with_key) << title;
  }
}

TEST(AttestationTest, ImportedKeysAreAttestedUnderTheSameRulesButForOneCode) {
  TestDevice device;
  const auto attest_key = NewAttestationKey(device.tee());
  const Bytes data = Pkcs8(orx_test::EcKey(0));
  const std::tuple<KeyParams, std::optional<km::AttestationKey>, ErrorCode, size_t> rows[] = {
      {Attested(EcRequest()), {}, kOk, 4},
      {Attested(EcRequest()), attest_key, kOk, 1},
      {EcRequest(), attest_key, kArgument, 0}};
  for (const auto& [params, key, code, certificates] : rows) {
    km::KeyCreationResult result;
    EXPECT_EQ(
        CodeOf(device.tee().keymint->importKey(params, km::KeyFormat::PKCS8, data, key, &result)),
        code);
    EXPECT_EQ(result.certificateChain.size(), certificates);
  }
}

TEST(AttestationTest, AttestationKeyMustBeUsableAndMadeForIt) {
  TestDevice device;
  const KeyParams owner = {Text(Tag::APPLICATION_ID, "me")};
  const auto usable = NewAttestationKey(device.tee());
  const auto owned =
      NewAttestationKey(device.tee(), With(EcRequest(KeyPurpose::ATTEST_KEY), owner));
  const auto symmetric = NewAttestationKey(device.tee(), {{Tag::ALGORITHM, km::Algorithm::AES},
                                                          UintParam(Tag::KEY_SIZE, 128),
                                                          {Tag::PURPOSE, KeyPurpose::ATTEST_KEY}});
  const Bytes name = DefaultSubjectName();
  const std::tuple<const char*, km::AttestationKey, ErrorCode> rows[] = {
      {"usable", usable, kOk},
      {"signing key", NewAttestationKey(device.tee(), EcRequest()), kPurpose},
      {"symmetric key", symmetric, kPurpose},
      {"no issuer", {usable.keyBlob, {}, {}}, kArgument},
      {"empty blob", {{}, {}, name}, kBlob},
      {"owner not presented", owned, kBlob},
      {"owner presented", {owned.keyBlob, owner, name}, kOk},
  };
  for (const auto& [title, key, code] : rows) {
    EXPECT_EQ(Generate(device.tee(), Attested(EcRequest()), key), code) << title;
  }
  device.Boot({"os-patch-level=209901"});
  EXPECT_EQ(Generate(device.tee(), Attested(EcRequest()), usable), ErrorCode::KEY_REQUIRES_UPGRADE);
}

TEST(AttestationTest, OwnIdentifiersAreAttestedAndForeignOnesFailTheWholeRequest) {
  TestDevice device;
  const Tag model = Tag::ATTESTATION_ID_MODEL;
  const KeyParams own = With(Attested(EcRequest()), {Text(model, "Phone 1")});
  const auto key = Generated(device.tee(), own);
  EXPECT_TRUE(Contains(Record(key), BlobOrEmpty(own, model)));
  EXPECT_FALSE(Has(key.keyCharacteristics.at(0).authorizations, model));
  for (const std::string foreign : {"Phone 1 ", "hone 1", "Phone", ""}) {
    EXPECT_EQ(Generate(device.tee(), With(own, {Text(model, foreign)})), kIds) << foreign;
  }
}

TEST(AttestationTest, IdentifiersAreThoseThatTheFactoryWroteUntilTheyAreDestroyed) {
  TestDevice device("provisioned-ids = brand=");
  const auto attest = [&](Tag tag, const char* value) {
    return Generate(device.tee(), With(Attested(EcRequest()), {Text(tag, value)}));
  };
  EXPECT_EQ(attest(Tag::ATTESTATION_ID_BRAND, ""), kIds);
  EXPECT_EQ(attest(Tag::ATTESTATION_ID_MEID, "A0000000002329"), kOk);
  EXPECT_EQ(attest(Tag::ATTESTATION_ID_SECOND_IMEI, "490154203237526"), kOk);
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
    Chain chain = Generated(device.tee(), Attested(EcRequest())).certificateChain;
    chain.erase(chain.begin());
    return chain;
  };
  const Chain first = above();
  device.Boot();
  EXPECT_EQ(above(), first);
  EXPECT_EQ(std::filesystem::status(device.folder().File("attestation.pem")).permissions(),
            std::filesystem::perms(0600));
  device.Boot({"attestation-expired=yes"});
  EXPECT_NE(above(), first);
  const FactoryChainSettings settings = {"no name", true};
  std::string error;
  OpenFactoryChain(device.folder().path(), kTee, settings, &error);
  EXPECT_EQ(error, "no attestation keys can be made under the root no name");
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
  EXPECT_EQ(chains, std::vector<std::vector<Bytes>>(chains.size(), chains[0]));
  std::string error;
  const auto other = OpenFactoryChain(device.folder().path(), kStrongBox, {}, &error).certificates;
  EXPECT_EQ(other.at(2), chains[0].at(2)) << "one root";
  EXPECT_NE(other[1], chains[0][1]) << "keys of their own";
}

TEST(AttestationTest, ADamagedChainFileIsNotReplacedSilently) {
  TestDevice device;
  const std::string path = device.folder().File("attestation.pem");
  std::string error;
  for (const std::string& text : {std::string(), std::string("-----BEGIN PRIVATE KEY-----\n")}) {
    ASSERT_TRUE(ReplaceFile(path, text, &error)) << error;
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(Generate(device.tee(), Attested(EcRequest())), ErrorCode::UNKNOWN_ERROR);
    EXPECT_THAT(::testing::internal::GetCapturedStderr(), ::testing::HasSubstr(path + ": damaged"));
    std::string now;
    ASSERT_TRUE(ReadFile(path, &now, &error)) << error;
    EXPECT_EQ(now, text);
  }
}

}  // namespace
}  // namespace orx_sim
