#include <gtest/gtest.h>

#include "Qel.JSON.Crypt.h"
#include "Qel.Rest.JSON.h"

namespace {
const QString KJsonKey = QStringLiteral("lk_Dovre");
const QString KJsonIV = QStringLiteral("HARBOR_WILLOWS7Q");

class TTestCryptInterceptor final : public JSONCryptFieldInterceptor
{
public:
    std::shared_ptr<ICryptor> Cryptor() const override
    {
        return std::make_shared<qel::TTextCryptor>(KJsonKey, KJsonIV);
    }
};

class TNoCryptorInterceptor final : public JSONCryptFieldInterceptor
{
public:
    std::shared_ptr<ICryptor> Cryptor() const override { return nullptr; }
};

class TSecretHolder : public qel::TJsonReflected
{
public:
    QString FName;
    QString FApiKey;
    QEL_JSON_FIELDS(TSecretHolder, qel::TJsonReflected, QEL_FIELD(FName),
                    QEL_FIELD(FApiKey, JsonCryptAttribute<TTestCryptInterceptor>()))
};

class TBrokenHolder : public qel::TJsonReflected
{
public:
    QString FApiKey;
    QEL_JSON_FIELDS(TBrokenHolder, qel::TJsonReflected,
                    QEL_FIELD(FApiKey, JsonCryptAttribute<TNoCryptorInterceptor>()))
};

struct TSecretCase
{
    const char *Name;
    QString Secret;
};

void PrintTo(const TSecretCase &ACase, std::ostream *AOut)
{
    *AOut << ACase.Name;
}

const TSecretCase KSecrets[] = {
    {"Empty", QString()},
    {"Token", QStringLiteral("shpat_0123456789abcdef0123456789abcdef")},
    {"CodePageLetters", QStringLiteral("Gr\u00fc\u00dfe \u20ac")},
};

class JSONCryptField : public ::testing::TestWithParam<TSecretCase>
{
};

TEST_P(JSONCryptField, WrittenAsCipherTextAndReadBackPlain)
{
    TSecretHolder holder;
    holder.FName = QStringLiteral("shop");
    holder.FApiKey = GetParam().Secret;

    // Empty texts are normally left out (8855); an encrypted one is a cipher block all the same.
    const qel::TJson json = *TQelJson::ObjectToJsonObject(&holder, TJsonOptions(8855));
    ASSERT_TRUE(json.contains("apiKey")) << json.dump();
    const QString written = QString::fromStdString(json["apiKey"].get<std::string>());
    EXPECT_EQ(written, TCrypt::Encrypt(GetParam().Secret, KJsonKey, KJsonIV));
    if (!GetParam().Secret.isEmpty()) {
        EXPECT_FALSE(QString::fromStdString(json.dump()).contains(GetParam().Secret));
    }

    TSecretHolder back;
    TQelJson::JsonToObject(back, json, TJsonOptions(660));
    EXPECT_EQ(back.FApiKey, GetParam().Secret);
    EXPECT_EQ(back.FName, QStringLiteral("shop"));
}

INSTANTIATE_TEST_SUITE_P(Secrets, JSONCryptField, ::testing::ValuesIn(KSecrets),
                         [](const auto &AInfo) { return std::string(AInfo.param.Name); });

TEST(JSONCryptFieldEmpty, IsOneEncryptedZeroBlock)
{
    TSecretHolder holder;
    const qel::TJson json = *TQelJson::ObjectToJsonObject(&holder, TJsonOptions(8855));
    EXPECT_EQ(json["apiKey"].get<std::string>().size(), 24u);
}

TEST(JSONCryptFieldMissingCryptor, RefusesRatherThanWritingClearText)
{
    TBrokenHolder holder;
    holder.FApiKey = QStringLiteral("secret");
    EXPECT_THROW(TQelJson::ObjectToJsonObject(&holder, TJsonOptions(8855)), EQelException);
}
} // namespace
