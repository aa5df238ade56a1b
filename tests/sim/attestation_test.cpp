// SPDX-License-Identifier: Apache-2.0
#include "sim/attestation.h"

#include <gtest/gtest.h>
#include <openssl/bn.h>
#include <openssl/bytestring.h>
#include <openssl/pem.h>
#include <openssl/rsa.h>
#include <sys/stat.h>

#include <algorithm>

#include "simulated_device.h"

namespace orx_sim {
namespace {

using km::KeyPurpose;
using Chain = std::vector<km::Certificate>;

KeyParams Request(KeyPurpose purpose = KeyPurpose::SIGN) {
  return EcRequest(purpose);
}

km::KeyParameter Text(Tag tag, const std::string& text) {
  return BlobParam(tag, Bytes(text.begin(), text.end()));
}

ErrorCode Generate(Services& services, const KeyParams& params,
                   const std::optional<km::AttestationKey>& attestation_key = std::nullopt) {
  km::KeyCreationResult result;
  const ErrorCode code = CodeOf(services.keymint->generateKey(params, attestation_key, &result));
  EXPECT_EQ(result == km::KeyCreationResult(), code != ErrorCode::OK);
  return code;
}

// A key that must come to be.
km::KeyCreationResult Generated(Services& services, const KeyParams& params,
                                const std::optional<km::AttestationKey>& attestation_key = {}) {
  km::KeyCreationResult result;
  EXPECT_EQ(CodeOf(services.keymint->generateKey(params, attestation_key, &result)), ErrorCode::OK);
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

// Whether each certificate is signed by the next, and names it, up to a self-signed last one.
void ExpectLinked(const Chain& chain) {
  const auto certificates = Parsed(chain);
  for (size_t i = 0; i < certificates.size(); ++i) {
    X509* const issuer = certificates[std::min(i + 1, certificates.size() - 1)].get();
    const bssl::UniquePtr<EVP_PKEY> key(X509_get_pubkey(issuer));
    EXPECT_EQ(X509_verify(certificates[i].get(), key.get()), 1) << i;
    EXPECT_EQ(OneLine(X509_get_issuer_name(certificates[i].get())),
              OneLine(X509_get_subject_name(issuer)));
  }
}

std::string RootSubject(const Chain& chain) {
  return OneLine(X509_get_subject_name(Parsed(chain).back().get()));
}

Bytes NewRsaKey() {
  const bssl::UniquePtr<BIGNUM> exponent(BN_new());
  const bssl::UniquePtr<RSA> rsa(RSA_new());
  const bssl::UniquePtr<EVP_PKEY> key(EVP_PKEY_new());
  bssl::ScopedCBB cbb;
  EXPECT_TRUE(BN_set_word(exponent.get(), RSA_F4) &&
              RSA_generate_key_ex(rsa.get(), 2048, exponent.get(), nullptr) &&
              EVP_PKEY_set1_RSA(key.get(), rsa.get()) && CBB_init(cbb.get(), 2048) &&
              EVP_marshal_private_key(cbb.get(), key.get()));
  return Bytes(CBB_data(cbb.get()), CBB_data(cbb.get()) + CBB_len(cbb.get()));
}

bool Contains(const Bytes& whole, const Bytes& part) {
  return std::search(whole.begin(), whole.end(), part.begin(), part.end()) != whole.end();
}

Bytes Record(const km::KeyCreationResult& key) {
  return Extension(Parsed(key.certificateChain).front().get(), kAttestationOid);
}

// What the openssl command says about a chain whose last certificate it is told to trust.
int OpensslVerify(const Chain& chain) {
  std::string folder = ::testing::TempDir() + "/chain.XXXXXX";
  EXPECT_NE(mkdtemp(folder.data()), nullptr);
  const auto certificates = Parsed(chain);
  for (size_t i = 0; i < certificates.size(); ++i) {
    const char* const name = i == 0 ? "leaf" : i + 1 == certificates.size() ? "root" : "between";
    FILE* const file = fopen((folder + "/" + name).c_str(), "a");
    EXPECT_TRUE(PEM_write_X509(file, certificates[i].get()));
    fclose(file);
  }
  const int result = system(("cd " + folder +
                             " && openssl verify -x509_strict -CAfile root -untrusted between leaf"
                             " >/dev/null 2>&1")
                                .c_str());
  RemoveTree(folder);
  return result;
}

TEST(AttestationTest, FactoryKeysCertifyAnAttestedKeyWithAChainOfFour) {
  TestDevice device("strongbox-attestation = factory");
  for (Services* services : {&device.tee(), &device.strongbox()}) {
    const auto key = Generated(*services, Attested(Request(KeyPurpose::ATTEST_KEY)));
    ASSERT_EQ(key.certificateChain.size(), 4u);
    ExpectLinked(key.certificateChain);
    EXPECT_EQ(RootSubject(key.certificateChain), "/serialNumber=f92009e853b6b045");
    EXPECT_EQ(OneLine(X509_get_subject_name(Parsed(key.certificateChain)[0].get())),
              "/CN=Android Keystore Key");
    EXPECT_EQ(OpensslVerify(key.certificateChain), 0);
  }
}

TEST(AttestationTest, AGivenAttestationKeyCertifiesWithOneCertificate) {
  TestDevice device;
  const auto parent = Generated(device.tee(), Attested(Request(KeyPurpose::ATTEST_KEY)));
  const auto child = Generated(device.tee(), Attested(Request()), AsAttestationKey(parent));
  ASSERT_EQ(child.certificateChain.size(), 1u);
  Chain whole = child.certificateChain;
  whole.insert(whole.end(), parent.certificateChain.begin(), parent.certificateChain.end());
  ExpectLinked(whole);
  EXPECT_EQ(OpensslVerify(whole), 0);
}

TEST(AttestationTest, WithoutChallengeTheOnlyCertificateIsTheKeysOwn) {
  TestDevice device;
  for (const KeyParams& params :
       {Request(), Request(KeyPurpose::ATTEST_KEY),
        With(Request(), {Text(Tag::ATTESTATION_APPLICATION_ID, "fee"),
                         Text(Tag::ATTESTATION_ID_BRAND, "not the device's")})}) {
    const auto key = Generated(device.strongbox(), params);
    ASSERT_EQ(key.certificateChain.size(), 1u);
    ExpectLinked(key.certificateChain);
    EXPECT_EQ(Record(key), Bytes());
  }
  EXPECT_EQ(Generated(device.tee(), {{Tag::ALGORITHM, km::Algorithm::AES},
                                     UintParam(Tag::KEY_SIZE, 128),
                                     Text(Tag::ATTESTATION_CHALLENGE, "fun")})
                .certificateChain,
            Chain());
}

TEST(AttestationTest, EveryRecordSaysUnlockedAndUnverified) {
  TestDevice device("strongbox-attestation = factory");
  Bytes mark = {0x01, 0x01, 0x00, 0x0a, 0x01, 0x02};  // deviceLocked false, state unverified
  mark.insert(mark.end(), {0x04, 0x20});
  for (Services* services : {&device.tee(), &device.strongbox()}) {
    EXPECT_TRUE(Contains(Record(Generated(*services, Attested(Request()))), mark));
  }
}

TEST(AttestationTest, RecordListsWhatTheDeviceEnforcesAndWhatTheCallerSays) {
  TestDevice device("os-patch-level = 202401\nboot-patch-level = 20240105");
  const auto key = Generated(
      device.tee(), With(Attested(Request()), {Param<km::KeyParameterValue::dateTime>(
                                                  Tag::CREATION_DATETIME, int64_t{1000})}));
  const Bytes record = Record(key);
  struct {
    const char* title;
    Bytes field;
  } const rows[] = {
      {"version 300, TEE, challenge",
       {0x02, 0x02, 0x01, 0x2c, 0x0a, 0x01, 0x01, 0x02, 0x02, 0x01, 0x2c,
        0x0a, 0x01, 0x01, 0x04, 0x03, 'f',  'u',  'n',  0x04, 0x00}},
      {"creation date and application in the software list",
       {0x30, 0x11, 0xbf, 0x85, 0x3d, 0x04, 0x02, 0x02, 0x03, 0xe8,
        0xbf, 0x85, 0x45, 0x05, 0x04, 0x03, 'f',  'e',  'e',  0x30}},
      {"purpose SIGN", {0xa1, 0x05, 0x31, 0x03, 0x02, 0x01, 0x02}},
      {"size of the curve", {0xa3, 0x04, 0x02, 0x02, 0x01, 0x00}},
      {"origin", {0xbf, 0x85, 0x3e, 0x03, 0x02, 0x01, 0x00}},
      {"OS patch level", {0xbf, 0x85, 0x42, 0x05, 0x02, 0x03, 0x03, 0x16, 0xa1}},
      {"boot patch level", {0xbf, 0x85, 0x4f, 0x06, 0x02, 0x04, 0x01, 0x34, 0xd6, 0xe9}},
  };
  for (const auto& row : rows) EXPECT_TRUE(Contains(record, row.field)) << row.title;
  device.Boot({"keymint-version=1"});
  EXPECT_TRUE(Contains(Record(Generated(device.tee(), Attested(Request()))),
                       {0x02, 0x01, 0x64, 0x0a, 0x01, 0x01, 0x02, 0x01, 0x64}));
}

TEST(AttestationTest, UniqueIdDependsOnApplicationAndPeriod) {
  TestDevice device;
  const auto unique_id = [&](const std::string& application, int64_t created) {
    const KeyParams params =
        With(Request(), {Text(Tag::ATTESTATION_CHALLENGE, "fun"),
                         Text(Tag::ATTESTATION_APPLICATION_ID, application),
                         {Tag::INCLUDE_UNIQUE_ID, true},
                         Param<km::KeyParameterValue::dateTime>(Tag::CREATION_DATETIME, created)});
    const Bytes record = Record(Generated(device.tee(), params));
    const Bytes before = {0x04, 0x03, 'f', 'u', 'n', 0x04, 0x10};
    const auto found = std::search(record.begin(), record.end(), before.begin(), before.end());
    EXPECT_NE(found, record.end());
    return Bytes(found + 7, found + 23);
  };
  constexpr int64_t kPeriod = 2592000000;
  const Bytes id = unique_id("a", 5 * kPeriod);
  EXPECT_EQ(unique_id("a", 6 * kPeriod - 1), id);
  EXPECT_NE(unique_id("a", 6 * kPeriod), id);
  EXPECT_NE(unique_id("b", 5 * kPeriod), id);
}

TEST(AttestationTest, GenerateKeyChecksItsParameters) {
  TestDevice device("strongbox-attestation = factory");
  const KeyParams ec = Request();
  const KeyParams rsa = RequestOf(km::Algorithm::RSA, KeyPurpose::SIGN);
  const KeyParams aes = {{Tag::ALGORITHM, km::Algorithm::AES}};
  const auto curve = [&](km::EcCurve value) {
    return With(Without(ec, Tag::EC_CURVE), {{Tag::EC_CURVE, value}});
  };
  const auto size = [](const KeyParams& params, int bits) {
    return With(params, {UintParam(Tag::KEY_SIZE, bits)});
  };
  const km::KeyParameter f4 = UlongParam(Tag::RSA_PUBLIC_EXPONENT, 65537);
  struct {
    const char* title;
    KeyParams params;
    ErrorCode tee;
    ErrorCode strongbox;
  } const rows[] = {
      {"no algorithm", Without(ec, Tag::ALGORITHM), ErrorCode::UNSUPPORTED_ALGORITHM,
       ErrorCode::UNSUPPORTED_ALGORITHM},
      {"no curve", size(Without(ec, Tag::EC_CURVE), 256), ErrorCode::UNSUPPORTED_EC_CURVE,
       ErrorCode::UNSUPPORTED_EC_CURVE},
      {"P-256", size(ec, 256), ErrorCode::OK, ErrorCode::OK},
      {"size of another curve", size(ec, 384), ErrorCode::INVALID_ARGUMENT,
       ErrorCode::INVALID_ARGUMENT},
      {"P-224", curve(km::EcCurve::P_224), ErrorCode::OK, ErrorCode::UNSUPPORTED_EC_CURVE},
      {"P-521", curve(km::EcCurve::P_521), ErrorCode::OK, ErrorCode::UNSUPPORTED_EC_CURVE},
      {"curve 25519", curve(km::EcCurve::CURVE_25519), ErrorCode::UNSUPPORTED_EC_CURVE,
       ErrorCode::UNSUPPORTED_EC_CURVE},
      {"no purpose", Without(ec, Tag::PURPOSE), ErrorCode::OK, ErrorCode::OK},
      {"attestation key that also signs", With(ec, {{Tag::PURPOSE, KeyPurpose::ATTEST_KEY}}),
       ErrorCode::INCOMPATIBLE_PURPOSE, ErrorCode::INCOMPATIBLE_PURPOSE},
      {"no first date", Without(ec, Tag::CERTIFICATE_NOT_BEFORE), ErrorCode::MISSING_NOT_BEFORE,
       ErrorCode::MISSING_NOT_BEFORE},
      {"no last date", Without(ec, Tag::CERTIFICATE_NOT_AFTER), ErrorCode::MISSING_NOT_AFTER,
       ErrorCode::MISSING_NOT_AFTER},
      {"too early boot", With(ec, {{Tag::EARLY_BOOT_ONLY, true}}), ErrorCode::EARLY_BOOT_ENDED,
       ErrorCode::EARLY_BOOT_ENDED},
      {"unique attestation", With(Attested(ec), {{Tag::DEVICE_UNIQUE_ATTESTATION, true}}),
       ErrorCode::INVALID_ARGUMENT, ErrorCode::CANNOT_ATTEST_IDS},
      {"RSA without size", With(rsa, {f4}), ErrorCode::UNSUPPORTED_KEY_SIZE,
       ErrorCode::UNSUPPORTED_KEY_SIZE},
      {"RSA without exponent", size(rsa, 2048), ErrorCode::INVALID_ARGUMENT,
       ErrorCode::INVALID_ARGUMENT},
      {"RSA of 2048 bits", size(With(rsa, {f4}), 2048), ErrorCode::OK, ErrorCode::OK},
      {"RSA of 1024 bits", size(With(rsa, {f4}), 1024), ErrorCode::UNSUPPORTED_KEY_SIZE,
       ErrorCode::UNSUPPORTED_KEY_SIZE},
      {"AES without size", aes, ErrorCode::UNSUPPORTED_KEY_SIZE, ErrorCode::UNSUPPORTED_KEY_SIZE},
      {"AES of 192 bits", size(aes, 192), ErrorCode::OK, ErrorCode::UNSUPPORTED_KEY_SIZE},
      {"AES of 256 bits", size(aes, 256), ErrorCode::OK, ErrorCode::OK},
      {"AES of 512 bits", size(aes, 512), ErrorCode::UNSUPPORTED_KEY_SIZE,
       ErrorCode::UNSUPPORTED_KEY_SIZE},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(Generate(device.tee(), row.params), row.tee) << row.title;
    EXPECT_EQ(Generate(device.strongbox(), row.params), row.strongbox) << row.title;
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
  struct {
    const char* title;
    KeyParams more;
    ErrorCode without_key;
    ErrorCode with_key;
  } const rows[] = {
      {"nothing", {}, ErrorCode::OK, ErrorCode::ATTESTATION_CHALLENGE_MISSING},
      {"application", {application(3)}, ErrorCode::OK, ErrorCode::ATTESTATION_CHALLENGE_MISSING},
      {"challenge",
       {challenge(3)},
       ErrorCode::ATTESTATION_APPLICATION_ID_MISSING,
       ErrorCode::ATTESTATION_APPLICATION_ID_MISSING},
      {"both", {challenge(3), application(3)}, ErrorCode::OK, ErrorCode::OK},
      {"empty challenge", {challenge(0), application(3)}, ErrorCode::OK, ErrorCode::OK},
      {"longest", {challenge(128), application(1024)}, ErrorCode::OK, ErrorCode::OK},
      {"long challenge",
       {challenge(129), application(3)},
       ErrorCode::INVALID_INPUT_LENGTH,
       ErrorCode::INVALID_INPUT_LENGTH},
      {"long application",
       {challenge(3), application(1025)},
       ErrorCode::INVALID_INPUT_LENGTH,
       ErrorCode::INVALID_INPUT_LENGTH},
  };
  for (const auto& row : rows) {
    const KeyParams params = With(Request(), row.more);
    EXPECT_EQ(Generate(device.tee(), params), row.without_key) << row.title;
    EXPECT_EQ(Generate(device.tee(), params, attest_key), row.with_key) << row.title;
  }
}

TEST(AttestationTest, ImportedKeysAreAttestedUnderTheSameRulesButForOneCode) {
  TestDevice device;
  const auto attest_key =
      AsAttestationKey(Generated(device.tee(), Request(KeyPurpose::ATTEST_KEY)));
  const KeyParams params = RequestOf(km::Algorithm::RSA, KeyPurpose::SIGN);
  const Bytes pkcs8 = NewRsaKey();
  const auto import = [&](const KeyParams& request,
                          const std::optional<km::AttestationKey>& attestation_key) {
    km::KeyCreationResult result;
    const ErrorCode code = CodeOf(device.tee().keymint->importKey(request, km::KeyFormat::PKCS8,
                                                                  pkcs8, attestation_key, &result));
    return std::make_pair(code, result.certificateChain.size());
  };
  EXPECT_EQ(import(params, {}), std::make_pair(ErrorCode::OK, size_t{1}));
  EXPECT_EQ(import(Attested(params), {}), std::make_pair(ErrorCode::OK, size_t{4}));
  EXPECT_EQ(import(Attested(params), attest_key), std::make_pair(ErrorCode::OK, size_t{1}));
  EXPECT_EQ(import(params, attest_key), std::make_pair(ErrorCode::INVALID_ARGUMENT, size_t{0}));
}

TEST(AttestationTest, AttestationKeyMustBeUsableAndMadeForIt) {
  TestDevice device;
  Services& tee = device.tee();
  const auto usable = AsAttestationKey(Generated(tee, Request(KeyPurpose::ATTEST_KEY)));
  const auto signing = AsAttestationKey(Generated(tee, Request()));
  const auto symmetric = AsAttestationKey(Generated(tee, {{Tag::ALGORITHM, km::Algorithm::AES},
                                                          UintParam(Tag::KEY_SIZE, 128),
                                                          {Tag::PURPOSE, KeyPurpose::ATTEST_KEY}}));
  const auto strongbox =
      AsAttestationKey(Generated(device.strongbox(), Request(KeyPurpose::ATTEST_KEY)));
  const KeyParams owner = {Text(Tag::APPLICATION_ID, "me")};
  auto owned = AsAttestationKey(Generated(tee, With(Request(KeyPurpose::ATTEST_KEY), owner)));
  auto owned_and_presented = owned;
  owned_and_presented.attestKeyParams = owner;
  auto nameless = usable;
  nameless.issuerSubjectName.clear();
  auto misnamed = usable;
  misnamed.issuerSubjectName = {1, 2, 3};
  auto damaged = usable;
  damaged.keyBlob.back() ^= 1;
  auto empty = usable;
  empty.keyBlob.clear();
  struct {
    const char* title;
    km::AttestationKey key;
    ErrorCode code;
  } const rows[] = {
      {"usable", usable, ErrorCode::OK},
      {"signing key", signing, ErrorCode::INCOMPATIBLE_PURPOSE},
      {"symmetric key", symmetric, ErrorCode::INCOMPATIBLE_PURPOSE},
      {"no issuer", nameless, ErrorCode::INVALID_ARGUMENT},
      {"issuer is no Name", misnamed, ErrorCode::INVALID_ISSUER_SUBJECT},
      {"of the other instance", strongbox, ErrorCode::INVALID_KEY_BLOB},
      {"damaged", damaged, ErrorCode::INVALID_KEY_BLOB},
      {"empty blob", empty, ErrorCode::INVALID_KEY_BLOB},
      {"owner not presented", owned, ErrorCode::INVALID_KEY_BLOB},
      {"owner presented", owned_and_presented, ErrorCode::OK},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(Generate(tee, Attested(Request()), row.key), row.code) << row.title;
  }
  device.Boot({"os-patch-level=209901"});
  EXPECT_EQ(Generate(device.tee(), Attested(Request()), usable), ErrorCode::KEY_REQUIRES_UPGRADE);
}

constexpr struct {
  Tag tag;
  const char* value;
} kOwnIds[] = {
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

TEST(AttestationTest, OwnIdentifiersAreAttestedOneByOneAndTogether) {
  TestDevice device;
  KeyParams all = Attested(Request());
  for (const auto& id : kOwnIds) {
    const km::KeyParameter param = Text(id.tag, id.value);
    const auto key = Generated(device.tee(), With(Attested(Request()), {param}));
    const std::string value = id.value;
    EXPECT_TRUE(Contains(Record(key), Bytes(value.begin(), value.end()))) << id.value;
    EXPECT_FALSE(Has(key.keyCharacteristics.at(0).authorizations, id.tag)) << id.value;
    all.push_back(param);
  }
  EXPECT_EQ(Generate(device.tee(), all), ErrorCode::OK);
}

TEST(AttestationTest, ForeignIdentifiersFailTheWholeRequest) {
  TestDevice device;
  for (const auto& id : kOwnIds) {
    for (const std::string& value : {std::string(id.value) + " ", std::string(id.value).substr(1),
                                     std::string(id.value) + '\0', std::string()}) {
      const KeyParams params = With(Attested(Request()), {Text(id.tag, value)});
      EXPECT_EQ(Generate(device.tee(), params), ErrorCode::CANNOT_ATTEST_IDS) << value;
    }
  }
  const KeyParams right_and_wrong =
      With(Attested(Request()),
           {Text(Tag::ATTESTATION_ID_BRAND, "acme"), Text(Tag::ATTESTATION_ID_MODEL, "Phone 2")});
  EXPECT_EQ(Generate(device.tee(), right_and_wrong), ErrorCode::CANNOT_ATTEST_IDS);
}

TEST(AttestationTest, IdentifiersAreThoseThatTheFactoryWrote) {
  const KeyParams brand = With(Attested(Request()), {Text(Tag::ATTESTATION_ID_BRAND, "acme")});
  const KeyParams model = With(Attested(Request()), {Text(Tag::ATTESTATION_ID_MODEL, "Phone 1")});
  const KeyParams old_model =
      With(Attested(Request()), {Text(Tag::ATTESTATION_ID_MODEL, "Phone 0")});
  TestDevice device("provisioned-ids = model=Phone 0,brand=");
  EXPECT_EQ(Generate(device.tee(), brand), ErrorCode::CANNOT_ATTEST_IDS) << "never written";
  EXPECT_EQ(Generate(device.tee(), model), ErrorCode::CANNOT_ATTEST_IDS) << "written differently";
  EXPECT_EQ(Generate(device.tee(), old_model), ErrorCode::OK);
  // Below API level 34 the names stand in other properties.
  device.Boot({"provisioned-ids=", "ro.product.first_api_level=33", "ro.product.brand=elder"});
  EXPECT_EQ(Generate(device.tee(), brand), ErrorCode::CANNOT_ATTEST_IDS);
  EXPECT_EQ(
      Generate(device.tee(), With(Attested(Request()), {Text(Tag::ATTESTATION_ID_BRAND, "elder")})),
      ErrorCode::OK);
}

TEST(AttestationTest, DestroyedIdentifiersStayDestroyed) {
  TestDevice device;
  const KeyParams params = With(Attested(Request()), {Text(Tag::ATTESTATION_ID_BRAND, "acme")});
  EXPECT_EQ(Generate(device.tee(), params), ErrorCode::OK);
  EXPECT_TRUE(device.strongbox().keymint->destroyAttestationIds().isOk());
  EXPECT_EQ(Generate(device.tee(), params), ErrorCode::CANNOT_ATTEST_IDS);
  device.Boot();
  EXPECT_EQ(Generate(device.tee(), params), ErrorCode::CANNOT_ATTEST_IDS);
  EXPECT_EQ(Generate(device.tee(), Attested(Request())), ErrorCode::OK);
}

TEST(AttestationTest, ADeviceWithoutFactoryKeysAttestsOnlyWithGivenOnes) {
  TestDevice device("attestation = none");
  for (Services* services : {&device.tee(), &device.strongbox()}) {
    const auto attest_key = AsAttestationKey(Generated(*services, Request(KeyPurpose::ATTEST_KEY)));
    EXPECT_EQ(Generate(*services, Attested(Request())),
              ErrorCode::ATTESTATION_KEYS_NOT_PROVISIONED);
    EXPECT_EQ(Generate(*services, Attested(Request()), attest_key), ErrorCode::OK);
  }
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

  const std::string newer_root = "/CN=Key Attestation CA1/OU=Android/O=Google LLC/C=US";
  device.Boot({"attestation-root=" + newer_root});
  const Chain under_newer_root = Generated(device.tee(), Attested(Request())).certificateChain;
  EXPECT_EQ(RootSubject(under_newer_root), newer_root);
  EXPECT_EQ(OpensslVerify(under_newer_root), 0);

  device.Boot({"attestation-expired=yes"});
  const Chain expired = Generated(device.tee(), Attested(Request())).certificateChain;
  ExpectLinked(expired);
  EXPECT_NE(OpensslVerify(expired), 0);
  for (const size_t index : {1, 2}) {
    EXPECT_LT(X509_cmp_current_time(X509_get0_notAfter(Parsed(expired)[index].get())), 0);
  }
}

TEST(AttestationTest, BothEnvironmentsStandUnderOneRootWithKeysOfTheirOwn) {
  TestDevice device("strongbox-attestation = factory");
  const Chain tee = Generated(device.tee(), Attested(Request())).certificateChain;
  const Chain strongbox = Generated(device.strongbox(), Attested(Request())).certificateChain;
  EXPECT_EQ(tee.back(), strongbox.back());
  EXPECT_NE(tee[1], strongbox[1]);
  EXPECT_NE(tee[2], strongbox[2]);
}

TEST(AttestationTest, ADamagedChainFileIsNotReplacedSilently) {
  TestDevice device;
  const std::string path = device.folder().File("attestation.pem");
  std::string error;
  for (const std::string& text : {std::string(), std::string("-----BEGIN PRIVATE KEY-----\n")}) {
    ASSERT_TRUE(ReplaceFile(path, text, &error)) << error;
    EXPECT_EQ(Generate(device.tee(), Attested(Request())), ErrorCode::UNKNOWN_ERROR);
    std::string now;
    ASSERT_TRUE(ReadFile(path, &now, &error)) << error;
    EXPECT_EQ(now, text);
  }
}

}  // namespace
}  // namespace orx_sim
