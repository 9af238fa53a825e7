/*
 * Pins down the text encryption of TCrypt and the Windows-1252 conversion beneath it. Text becomes
 * code page bytes, is filled with zero bytes to whole 16-byte blocks, encrypted with AES in CBC
 * mode and returned as Base64. The openssl command line tool serves as an independent reference in
 * both directions, so it has to be installed where the tests run. Other tests cover damaged input
 * and the key and vector read from ProgramSettings, whose file name is shared state that the
 * settings test clears again.
 */
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "ChildProcess.h"
#include "Qel.Ansi.h"
#include "Qel.Crypt.h"
#include "Qel.ProgramSettings.h"

namespace {
const QString KCryptKey = QStringLiteral("lk_Dovre");
const QString KCryptIV = QStringLiteral("HARBOR_WILLOWS7Q");

// Runs the openssl command line tool on AInput; a missing tool fails the test.
QByteArray RunOpenSsl(const QStringList &AArgs, const QByteArray &AInput)
{
    const qel::test::TChildResult result =
        qel::test::RunChild(QStringLiteral("openssl"), AArgs, AInput);
    // ADD_FAILURE does not stop the test; the output gathered so far is still returned, so the
    // caller's comparison runs as well.
    if (!result.Ok())
        ADD_FAILURE() << "openssl failed: " << result.Error.toStdString() << ' '
                      << result.Errors.toStdString();
    return result.Output;
}

// The openssl options -K and -iv expect their values as hexadecimal digits.
QString Hex(const QByteArray &ABytes)
{
    return QString::fromLatin1(ABytes.toHex());
}

struct TLengthCase
{
    const char *Name;
    QString Plain;
    // Base64 turns each started group of 3 bytes into 4 characters: one block of 16 bytes gives
    // 24, two blocks of 32 bytes give 44.
    int Base64Length;
};

void PrintTo(const TLengthCase &ACase, std::ostream *AOut)
{
    *AOut << ACase.Name;
}

// Lengths around the block border: 16 characters fill one block exactly and get no extra padding
// block, while 17 need a second. The last row shows that bytes are counted in the code page: its
// 16 characters are 16 bytes there, but would be 33 bytes in UTF-8 and need three blocks.
const TLengthCase KLengths[] = {
    {"Empty", QString(), 24},
    {"SixteenCharacters", QStringLiteral("abcdefghijklmnop"), 24},
    {"SeventeenCharacters", QStringLiteral("abcdefghijklmnopq"), 44},
    {"SixteenCodePageCharacters",
     QStringLiteral("\u20ac\u00e9\u00fc\u00df\u00e9\u00fc\u00df"
                    "\u00e9\u00fc\u00df\u00e9\u00fc\u00df\u00e9"
                    "\u00fc\u00df"),
     24},
};

class CryptLength : public ::testing::TestWithParam<TLengthCase>
{
};

TEST_P(CryptLength, WholeBlocksOnOneLineAndBack)
{
    const TLengthCase &c = GetParam();
    const QString encrypted = TCrypt::Encrypt(c.Plain, KCryptKey, KCryptIV);
    EXPECT_EQ(encrypted.size(), c.Base64Length) << encrypted.toStdString();
    // OpenSSL-style Base64 wraps long output; callers here rely on a single line.
    EXPECT_FALSE(encrypted.contains(QLatin1Char('\n')));
    EXPECT_EQ(TCrypt::Decrypt(encrypted, KCryptKey, KCryptIV), c.Plain);
}

INSTANTIATE_TEST_SUITE_P(Texts, CryptLength, ::testing::ValuesIn(KLengths),
                         [](const auto &AInfo) { return std::string(AInfo.param.Name); });

struct TKeySizeCase
{
    const char *Name;
    QString Key;
    int Bytes;
    const char *Cipher;
};

void PrintTo(const TKeySizeCase &ACase, std::ostream *AOut)
{
    *AOut << ACase.Name;
}

// The length of the key text selects the AES variant: up to 16 bytes give a 16-byte key, 17 to 24
// a 24-byte key, and longer texts a 32-byte key. The 40-character row shows that whatever exceeds
// 32 bytes is dropped.
const TKeySizeCase KKeySizes[] = {
    {"EightCharacters", QStringLiteral("lk_Dovre"), 16, "-aes-128-cbc"},
    {"SixteenCharacters", QStringLiteral("0123456789abcdef"), 16, "-aes-128-cbc"},
    {"SeventeenCharacters", QStringLiteral("0123456789abcdefg"), 24, "-aes-192-cbc"},
    {"TwentyFiveCharacters", QStringLiteral("0123456789abcdefghijklmno"), 32, "-aes-256-cbc"},
    {"FortyCharacters", QStringLiteral("0123456789abcdefghijklmnopqrstuvwxyzABCD"), 32,
     "-aes-256-cbc"},
};

class CryptKeySize : public ::testing::TestWithParam<TKeySizeCase>
{
};

TEST_P(CryptKeySize, LeadingBytesPaddedWithZerosAsOpenSslSees)
{
    const TKeySizeCase &c = GetParam();
    const QByteArray key = qel::CryptKeyBytes(c.Key);
    ASSERT_EQ(key.size(), c.Bytes);
    const QByteArray text = qel::ToAnsi(c.Key);
    // Number of key bytes that come from the text. With 8 characters and a 16-byte key it is 8,
    // leaving 8 zero bytes; with 40 characters it is 32, and both sides of the padding check are
    // empty.
    const int used = int(std::min<qsizetype>(text.size(), c.Bytes));
    EXPECT_EQ(key.left(used), text.left(used));
    EXPECT_EQ(key.mid(used), QByteArray(c.Bytes - used, '\0'));

    // The same key, vector and zero-padded data through the openssl tool give the same bytes.
    const QString plain = QStringLiteral("The quick brown fox");
    // -nopad is needed because the data is already filled to whole blocks; openssl would otherwise
    // add a PKCS#7 block and the results would differ. The 19 characters of the sample text become
    // 32 bytes.
    const QByteArray expected = RunOpenSsl(
        {QStringLiteral("enc"), QString::fromLatin1(c.Cipher), QStringLiteral("-nopad"),
         QStringLiteral("-K"), Hex(key), QStringLiteral("-iv"), Hex(qel::CryptBytes(KCryptIV, 16))},
        qel::CryptBytes(plain, 16));
    EXPECT_EQ(TCrypt::Encrypt(plain, c.Key, KCryptIV), QString::fromLatin1(expected.toBase64()));
}

INSTANTIATE_TEST_SUITE_P(Keys, CryptKeySize, ::testing::ValuesIn(KKeySizes),
                         [](const auto &AInfo) { return std::string(AInfo.param.Name); });
} // namespace

TEST(Crypt, OpenSslDecryptsTheResult)
{
    const QString plain = QStringLiteral("shpat_0123456789abcdef \u00e9\u20ac");
    const QByteArray cipher =
        QByteArray::fromBase64(TCrypt::Encrypt(plain, KCryptKey, KCryptIV).toLatin1());
    // With -nopad the tool returns the zero padding too, so the result is compared with the padded
    // bytes rather than with the text.
    const QByteArray decrypted = RunOpenSsl(
        {QStringLiteral("enc"), QStringLiteral("-d"), QStringLiteral("-aes-128-cbc"),
         QStringLiteral("-nopad"), QStringLiteral("-K"), Hex(qel::CryptKeyBytes(KCryptKey)),
         QStringLiteral("-iv"), Hex(qel::CryptBytes(KCryptIV, 16))},
        cipher);
    EXPECT_EQ(decrypted, qel::CryptBytes(plain, 16));
    // The text has 25 characters, each one byte in the code page, é and € included, which rounds
    // up to two blocks.
    EXPECT_EQ(decrypted.size(), 32);
}

// An empty text still produces one encrypted block of 16 zero bytes, and decrypting that block
// strips all of them and gives the empty text back.
TEST(Crypt, EmptyTextIsOneZeroBlock)
{
    const QByteArray cipher =
        RunOpenSsl({QStringLiteral("enc"), QStringLiteral("-aes-128-cbc"), QStringLiteral("-nopad"),
                    QStringLiteral("-K"), Hex(qel::CryptKeyBytes(KCryptKey)), QStringLiteral("-iv"),
                    Hex(qel::CryptBytes(KCryptIV, 16))},
                   QByteArray(16, '\0'));
    EXPECT_EQ(TCrypt::Encrypt(QString(), KCryptKey, KCryptIV),
              QString::fromLatin1(cipher.toBase64()));
    EXPECT_EQ(TCrypt::Decrypt(QString::fromLatin1(cipher.toBase64()), KCryptKey, KCryptIV),
              QString());
}

TEST(Crypt, OnlyTheFirstSixteenVectorBytesCount)
{
    EXPECT_EQ(TCrypt::Encrypt(QStringLiteral("x"), KCryptKey, KCryptIV + QStringLiteral("tail")),
              TCrypt::Encrypt(QStringLiteral("x"), KCryptKey, KCryptIV));
    // The changed character is the sixteenth, the last one that still counts.
    EXPECT_NE(TCrypt::Encrypt(QStringLiteral("x"), KCryptKey, QStringLiteral("HARBOR_WILLOWS7R")),
              TCrypt::Encrypt(QStringLiteral("x"), KCryptKey, KCryptIV));
}

TEST(Crypt, ZeroPaddingRules)
{
    // Inner and leading zero characters survive; trailing ones are the padding and go.
    const QString inner = QStringLiteral("a") + QChar(0) + QStringLiteral("b");
    EXPECT_EQ(TCrypt::Decrypt(TCrypt::Encrypt(inner, KCryptKey, KCryptIV), KCryptKey, KCryptIV),
              inner);
    const QString leading = QString(QChar(0)) + QStringLiteral("b");
    EXPECT_EQ(TCrypt::Decrypt(TCrypt::Encrypt(leading, KCryptKey, KCryptIV), KCryptKey, KCryptIV),
              leading);
    // The lossy case: a zero character at the end cannot be told from padding, so "b" plus a zero
    // comes back as "b".
    EXPECT_EQ(TCrypt::Decrypt(TCrypt::Encrypt(QStringLiteral("b") + QChar(0), KCryptKey, KCryptIV),
                              KCryptKey, KCryptIV),
              QStringLiteral("b"));
    // Characters outside the code page come back as "?".
    EXPECT_EQ(TCrypt::Decrypt(TCrypt::Encrypt(QStringLiteral("\u0101x"), KCryptKey, KCryptIV),
                              KCryptKey, KCryptIV),
              QStringLiteral("?x"));
}

TEST(Crypt, DamagedInputGivesATextNotAnError)
{
    const QString good = TCrypt::Encrypt(QStringLiteral("secret"), KCryptKey, KCryptIV);
    // A wrong key raises no error; it just produces some other text, so callers can't use Decrypt
    // to verify a key.
    EXPECT_NE(TCrypt::Decrypt(good, QStringLiteral("other"), KCryptIV), QStringLiteral("secret"));
    EXPECT_NO_THROW(TCrypt::Decrypt(QStringLiteral("not base64 at all!"), KCryptKey, KCryptIV));
    // The full result has 24 characters; ten of them decode to less than one 16-byte block.
    EXPECT_NO_THROW(TCrypt::Decrypt(good.left(10), KCryptKey, KCryptIV));
    EXPECT_EQ(TCrypt::Decrypt(QString(), KCryptKey, KCryptIV), QString());
    // Line breaks inside the Base64 are ignored.
    QString wrapped = good;
    wrapped.insert(8, QStringLiteral("\r\n"));
    EXPECT_EQ(TCrypt::Decrypt(wrapped, KCryptKey, KCryptIV), QStringLiteral("secret"));
}

TEST(Crypt, KeyAndVectorAreSettingsWithBuiltInDefaults)
{
    // An empty file name leaves no stored settings, so the built-in key and vector apply. The name
    // is process-wide, so it is set here rather than relying on what ran before.
    qel::ProgramSettings::SetFileName(QString());
    EXPECT_EQ(qel::CryptKeyText(), KCryptKey);
    EXPECT_EQ(qel::CryptVectorText(), KCryptIV);
    const std::shared_ptr<ICryptor> defaults = qel::TTextCryptor::FromSettings();
    EXPECT_EQ(defaults->EncryptString(QStringLiteral("token")),
              TCrypt::Encrypt(QStringLiteral("token"), KCryptKey, KCryptIV));

    QTemporaryDir dir;
    qel::ProgramSettings::SetFileName(dir.filePath(QStringLiteral("Tillora.ini")));
    qel::ProgramSettings::SetValue(QStringLiteral("Crypt/Key"), QStringLiteral("another_key"));
    qel::ProgramSettings::SetValue(QStringLiteral("Crypt/Vector"),
                                   QStringLiteral("VECTOR_TEXT_0001"));
    const std::shared_ptr<ICryptor> custom = qel::TTextCryptor::FromSettings();
    // Cleared before the cryptor is used: the expected result still needs the custom key, which
    // shows that FromSettings reads key and vector once, on creation. It also keeps later tests
    // from using the temporary file.
    qel::ProgramSettings::SetFileName(QString());
    const QString encrypted = custom->EncryptString(QStringLiteral("token"));
    EXPECT_EQ(encrypted, TCrypt::Encrypt(QStringLiteral("token"), QStringLiteral("another_key"),
                                         QStringLiteral("VECTOR_TEXT_0001")));
    EXPECT_EQ(custom->DecryptString(encrypted), QStringLiteral("token"));
}

TEST(AnsiCodePage, Windows1252BothWays)
{
    // € is byte 0x80 and Ÿ is 0x9F in Windows-1252. Byte 0x81 has no character assigned there and
    // is mapped to U+0081, so that it can be converted back.
    EXPECT_EQ(qel::ToAnsi(QStringLiteral("A\u20ac\u00e9\u0178\u0081")),
              QByteArray("A\x80\xe9\x9f\x81"));
    EXPECT_EQ(qel::FromAnsi(QByteArray("A\x80\xe9\x9f\x81")),
              QStringLiteral("A\u20ac\u00e9\u0178\u0081"));
    // One replacement byte per character, a surrogate pair included.
    EXPECT_EQ(qel::ToAnsi(QStringLiteral("\u0101\U0001F600z")), QByteArray("??z"));
    QByteArray all(256, '\0');
    for (int i = 0; i < 256; ++i)
        all[i] = char(i);
    // All 256 byte values must survive the round trip, including zero and the unassigned ones.
    EXPECT_EQ(qel::ToAnsi(qel::FromAnsi(all)), all);
}
