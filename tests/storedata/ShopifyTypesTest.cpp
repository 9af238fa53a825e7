/*
 * Checks the store-data value types and helpers through their public calls: ids, status and money
 * text, credentials, store and file names, folder paths, messages, SQL fragments, encryption and
 * exception logging. Most cases pass literal text in and compare the exact text that comes back,
 * so a change in trimming, letter case or separators shows up here. The two naming rules run as
 * tables, one row per input. The path tests share a fixture that moves the program's data root
 * into a temporary folder and resets it afterwards. The message and logging tests work on
 * process-wide objects, so whatever they register has to be gone before another test runs.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

#include "Qel.Logs.h"
#include "Qel.ProgramSettings.h"
#include "Qel.Services.h"
#include "Shopify.Classes.h"
#include "Shopify.Types.h"

// Local covers three kinds of id: blank ones, those starting with newid_, and the exact text
// mass_editor. Matching is case-sensitive, so Mass_Editor and NEWID_1 count as none of these.
TEST(ShopifyTypes, IDRules)
{
    EXPECT_TRUE(TShopifyIDHelper::IsEmpty(QStringLiteral("  \t ")));
    EXPECT_TRUE(TShopifyIDHelper::IsNewID(QStringLiteral("newid_638000123")));
    EXPECT_TRUE(TShopifyIDHelper::IsLocal(QStringLiteral("newid_1")));
    EXPECT_TRUE(TShopifyIDHelper::IsLocal(QStringLiteral("mass_editor")));
    EXPECT_TRUE(TShopifyIDHelper::IsLocal(QStringLiteral(" ")));
    EXPECT_FALSE(TShopifyIDHelper::IsMassEditor(QStringLiteral("MASS_EDITOR")));
    EXPECT_FALSE(TShopifyIDHelper::IsLocal(QStringLiteral("Mass_Editor")));
    EXPECT_FALSE(TShopifyIDHelper::IsNewID(QStringLiteral("NEWID_1")));
    EXPECT_FALSE(TShopifyIDHelper::IsLocal(QStringLiteral("gid://shopify/Product/1")));
    // Ties the generator to the recognizer: changing the prefix in only one of them fails here.
    EXPECT_TRUE(TShopifyIDHelper::IsNewID(TShopifyIDHelper::NewID()));
    EXPECT_FALSE(TShopifyIDHelper::Equals(QStringLiteral("a"), QStringLiteral("A")));

    EXPECT_EQ(TShopifyIDHelper::LegacyID(QStringLiteral("gid://shopify/Product/7100000000003")),
              QStringLiteral("7100000000003"));
    // A trailing slash must not produce an empty last segment, so ".../42/" still gives 42.
    EXPECT_EQ(TShopifyIDHelper::LegacyID(QStringLiteral("gid://shopify/Product/42/")),
              QStringLiteral("42"));
    // QString equality treats null and empty alike, so either result passes.
    EXPECT_EQ(TShopifyIDHelper::LegacyID(QString()), QString());
}

TEST(ShopifyTypes, StatusPolicyMoneyAndDates)
{
    EXPECT_EQ(InventoryPolicyFromBoolean(true), QStringLiteral("CONTINUE"));
    EXPECT_EQ(InventoryPolicyFromBoolean(false), QStringLiteral("DENY"));
    // The policy check wants the exact upper-case word, unlike the FromText helpers below, which
    // trim and change the case.
    EXPECT_FALSE(
        TShopifyProductVariantInventoryPolicyHelper::IsContinue(QStringLiteral("continue")));

    EXPECT_EQ(TShopifyProductStatusHelper::FromText(QStringLiteral("active ")),
              QStringLiteral("ACTIVE"));
    EXPECT_EQ(TShopifyProductStatusHelper::DisplayText(QStringLiteral("ARCHIVED")),
              QStringLiteral("Archived"));
    // Draft is recognized in lower case too, while the bulk operation check further down rejects
    // lower-case "failed"; the helpers do not share one case rule.
    EXPECT_TRUE(TShopifyProductStatusHelper::IsDraft(QStringLiteral("draft")));
    EXPECT_FALSE(TShopifyProductStatusHelper::IsActive(QStringLiteral("ARCHIVED")));
    EXPECT_EQ(TShopifyWeightUnitHelper::FromText(QStringLiteral(" grams ")),
              QStringLiteral("GRAMS"));
    EXPECT_TRUE(TShopifyBulkOperationStatusHelper::IsFailed(QStringLiteral("FAILED")));
    EXPECT_FALSE(TShopifyBulkOperationStatusHelper::IsFailed(QStringLiteral("failed")));

    EXPECT_DOUBLE_EQ(TShopifyMoneyHelper::ToFloat(QStringLiteral("19.99")), 19.99);
    // Text that is no number becomes 0.0 instead of an error, so a caller cannot tell it from a
    // real zero price.
    EXPECT_DOUBLE_EQ(TShopifyMoneyHelper::ToFloat(QStringLiteral("abc")), 0.0);
    // A decimal comma makes the whole text invalid: "19,99" is read neither as 19 nor as 1999.
    EXPECT_DOUBLE_EQ(TShopifyMoneyHelper::ToFloat(QStringLiteral("19,99")), 0.0);
    EXPECT_EQ(TShopifyMoneyHelper::FromFloat(19.99), QStringLiteral("19.99"));
    // Large amounts stay in plain digits with no exponent, and no decimals are padded: 1000000
    // gets no ".00" and 12.5 does not become 12.50.
    EXPECT_EQ(TShopifyMoneyHelper::FromFloat(1000000), QStringLiteral("1000000"));
    EXPECT_EQ(TShopifyMoneyHelper::FromFloat(12.5), QStringLiteral("12.5"));

    EXPECT_TRUE(TShopifyDateTimeHelper::IsEmpty(QStringLiteral(" ")));
    const QDateTime parsed =
        TShopifyDateTimeHelper::ToDateTime(QStringLiteral("2023-01-02T08:05:06Z"));
    // Comparing in UTC keeps the time zone of the test machine out of the result; the next check
    // then requires that the value itself is held in local time.
    EXPECT_EQ(parsed.toUTC(), QDateTime(QDate(2023, 1, 2), QTime(8, 5, 6), Qt::UTC));
    EXPECT_EQ(parsed.timeSpec(), Qt::LocalTime);
    EXPECT_EQ(TShopifyDateTimeHelper::ToDateTime(QStringLiteral("2023-01-02")).date(),
              QDate(2023, 1, 2));
    // Unreadable text gives an invalid QDateTime, so callers have to test isValid() before using
    // the result.
    EXPECT_FALSE(TShopifyDateTimeHelper::ToDateTime(QStringLiteral("yesterday")).isValid());
}

// The last part starts as a single space, which is enough to make the whole set empty although
// shop and key are filled. Writing the field directly changes the answer, so emptiness has to
// follow the current fields and not a result stored by Create.
TEST(ShopifyTypes, CredentialsAreEmptyWhenAnyPartIsBlank)
{
    TShopifyCredentials credentials = TShopifyCredentials::Create(
        QStringLiteral("shop"), QStringLiteral("key"), QStringLiteral(" "));
    EXPECT_TRUE(credentials.IsEmpty());
    credentials.FApiPass = QStringLiteral("shpat_1");
    EXPECT_FALSE(credentials.IsEmpty());
    TShopifyCredentials copy;
    copy.Assign(credentials);
    EXPECT_EQ(copy.FApiPass, QStringLiteral("shpat_1"));
    copy.Empty();
    EXPECT_TRUE(copy.FStoreName.isEmpty());
}

// One row of the store name table. Name becomes part of the test's name, so it must be unique and
// use only letters, digits or underscores, as GoogleTest demands.
struct StoreNameCase
{
    const char *Name;
    const char *Text;
    bool Valid;
};

class ShopifyStoreName : public testing::TestWithParam<StoreNameCase>
{
};

// Both functions must agree on each row: the checked one returns an accepted name unchanged and
// throws for a name that the plain test rejects.
TEST_P(ShopifyStoreName, OnlyOneDnsLabelIsAccepted)
{
    const StoreNameCase &c = GetParam();
    const QString text = QString::fromUtf8(c.Text);
    EXPECT_EQ(qel::IsValidStoreName(text), c.Valid);
    if (c.Valid)
        EXPECT_EQ(qel::CheckedStoreName(text), text);
    else
        EXPECT_THROW(qel::CheckedStoreName(text), qel::EInvalidStoreName);
}

// A name must be one DNS label, so dots, slashes, colons, leading blanks and leading hyphens are
// refused while upper case is allowed. The TooLong row has 64 characters, one more than the 63 a
// label may hold.
INSTANTIATE_TEST_SUITE_P(
    Cases, ShopifyStoreName,
    testing::Values(
        StoreNameCase{"Plain", "tillora-demo", true}, StoreNameCase{"Digits", "Shop42", true},
        StoreNameCase{"ParentPath", "../x", false}, StoreNameCase{"Separator", "a/b", false},
        StoreNameCase{"Backslash", "a\\b", false},
        StoreNameCase{"OtherHost", "x.evil.example", false}, StoreNameCase{"Empty", "", false},
        StoreNameCase{"DotDot", "..", false}, StoreNameCase{"Blank", " shop", false},
        StoreNameCase{"LeadingHyphen", "-shop", false},
        StoreNameCase{"HostWithPort", "shop:443", false},
        StoreNameCase{"TooLong", "a123456789012345678901234567890123456789012345678901234567890123",
                      false}),
    [](const auto &AInfo) { return std::string(AInfo.param.Name); });

struct FileNameCase
{
    const char *Name;
    const char *Url;
    // Empty when the address yields no usable name.
    const char *FileName;
};

class ShopifyUrl2FileName : public testing::TestWithParam<FileNameCase>
{
};

TEST_P(ShopifyUrl2FileName, GivesOneSafeComponentOrNothing)
{
    const FileNameCase &c = GetParam();
    EXPECT_EQ(TUtils::Url2FileName(QString::fromUtf8(c.Url)), QString::fromUtf8(c.FileName));
}

// The Encoded rows show that the check applies to the decoded segment: %2E%2E becomes ".." and is
// refused. "..%2Fx" is a single segment that holds a slash once decoded, so it gives nothing,
// while the plain "../x" splits at its slash and gives "x".
INSTANTIATE_TEST_SUITE_P(
    Cases, ShopifyUrl2FileName,
    testing::Values(
        FileNameCase{"WithQuery", "https://cdn.example.com/files/photo_300x300.png?v=12",
                     "photo_300x300.png"},
        FileNameCase{"TrailingSlash", "https://cdn.example.com/files/photo.png/", "photo.png"},
        FileNameCase{"Blank", "   ", ""}, FileNameCase{"Empty", "", ""},
        FileNameCase{"NoPath", "https://cdn.example.com", ""},
        FileNameCase{"DotDot", "https://cdn.example.com/files/..", ""},
        FileNameCase{"EncodedDotDot", "https://cdn.example.com/files/%2E%2E", ""},
        FileNameCase{"EncodedSlash", "https://cdn.example.com/files/..%2Fx", ""},
        FileNameCase{"EncodedBackslash", "https://cdn.example.com/files/a%5Cb.png", ""},
        FileNameCase{"RelativeParent", "../x", "x"},
        FileNameCase{"Unparseable", "http://[::1", ""}),
    [](const auto &AInfo) { return std::string(AInfo.param.Name); });

// Gives each test its own program folder and user folder inside a temporary directory, so the path
// rules can create folders without touching the real user profile.
class ShopifyPathTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(FTemp.isValid());
        FAppDir = FTemp.filePath(QStringLiteral("bin"));
        FUserDir = FTemp.filePath(QStringLiteral("user"));
        // Only the program folder is created. The user folder stays absent, so a test can tell
        // whether the code under test made it.
        ASSERT_TRUE(QDir().mkpath(FAppDir));
    }
    // The override is static and would outlast the fixture. It is reset here, before FTemp's
    // destructor deletes the folder it points into.
    void TearDown() override { TQelPath::SetDataRootOverride(QString()); }

    // Points the program's root where the rule puts it for these two folders.
    QString UseRoot()
    {
        const QString root = TShopifyPath::RootDirIn(FAppDir, FUserDir);
        TQelPath::SetDataRootOverride(root);
        return root;
    }

    QTemporaryDir FTemp;
    QString FAppDir;
    QString FUserDir;
};

TEST_F(ShopifyPathTest, WithoutPortableFolderEverythingLiesUnderTheUserFolder)
{
    const QString root = FUserDir + QStringLiteral("/Orbisk/Vantrel for Shopify/");
    ASSERT_EQ(UseRoot(), root);
    EXPECT_EQ(TShopifyPath::GetRootDir(), root);
    // The flag decides only whether the path ends with a separator; the folder is the same.
    EXPECT_EQ(TShopifyPath::GetDataDir(false), root + QStringLiteral("Data"));
    EXPECT_EQ(TShopifyPath::GetDataDir(true), root + QStringLiteral("Data/"));
    EXPECT_EQ(TShopifyPath::GetLogDir(), root + QStringLiteral("Logs/"));
    EXPECT_EQ(TShopifyPath::GetSettingsFileName(), root + QStringLiteral("settings.dat"));
    EXPECT_EQ(TShopifyPath::GetCacheImageDir(QStringLiteral("my-shop")),
              root + QStringLiteral("Cache/my-shop/Images/"));
    EXPECT_EQ(TShopifyPath::GetCacheThumbDir(QStringLiteral("my-shop")),
              root + QStringLiteral("Cache/my-shop/Thumbs/"));
    // The test itself creates none of these folders, so their existence shows that asking for a
    // path also makes its folder.
    for (const char *dir : {"Data", "Logs", "Cache/my-shop/Images", "Cache/my-shop/Thumbs"})
        EXPECT_TRUE(QDir(root + QString::fromUtf8(dir)).exists()) << dir;
}

TEST_F(ShopifyPathTest, PortableFolderBesideTheProgramWins)
{
    const QString root = FAppDir + QStringLiteral("/AppData/");
    // The portable folder has to exist before UseRoot runs, because its presence decides which
    // root the rule picks.
    ASSERT_TRUE(QDir().mkpath(root));
    ASSERT_EQ(UseRoot(), root);
    EXPECT_EQ(TShopifyPath::GetLogDir(), root + QStringLiteral("Logs/"));
    EXPECT_EQ(TShopifyPath::GetDataDir(true), root + QStringLiteral("Data/"));
    EXPECT_EQ(TShopifyPath::GetCacheThumbDir(QStringLiteral("shop")),
              root + QStringLiteral("Cache/shop/Thumbs/"));
    // Choosing the portable root must leave no trace in the user folder, not even an empty
    // directory.
    EXPECT_FALSE(QDir(FUserDir).exists());
}

TEST_F(ShopifyPathTest, HostileStoreNamesMakeNoFolder)
{
    const QString root = UseRoot();
    for (const char *name : {"../x", "a/b", "x.evil.example", "", ".."}) {
        EXPECT_THROW(TShopifyPath::GetCacheImageDir(QString::fromUtf8(name)),
                     qel::EInvalidStoreName)
            << name;
        EXPECT_THROW(TShopifyPath::GetCacheThumbDir(QString::fromUtf8(name)),
                     qel::EInvalidStoreName)
            << name;
    }
    // The Cache folder may be missing or present but empty. Either way the refused names left
    // nothing in it, so the name is checked before a store folder is made.
    const QDir cache(root + QStringLiteral("Cache"));
    EXPECT_TRUE(!cache.exists() || cache.isEmpty());
    EXPECT_FALSE(QDir(FUserDir + QStringLiteral("/Orbisk/x")).exists());
}

// The receivers take the message as const, yet Abort still changes it, so the flag is shared by
// everyone who sees the same message object.
TEST(ShopifyMessages, BeforeSaveStaysAbortedForLaterReceivers)
{
    std::vector<bool> seen;
    auto first = qel::TMessageSubscription::Make<TMessabeBeforeSave>(
        [&](const void *, const TMessabeBeforeSave &AMessage) {
            seen.push_back(AMessage.Value());
            AMessage.Abort();
        });
    auto second = qel::TMessageSubscription::Make<TMessabeBeforeSave>(
        [&](const void *, const TMessabeBeforeSave &AMessage) {
            seen.push_back(AMessage.Value());
        });
    TMessabeBeforeSave message;
    // Sent by reference, so the test can still read the message after delivery. The checks follow
    // at once, which requires delivery to finish before SendMessage returns.
    TMessageManager::DefaultManager().SendMessage(nullptr, message);
    // The first receiver sees false and then aborts; the second is still called and sees true. The
    // order depends on the receivers running in the order they subscribed.
    EXPECT_EQ(seen, (std::vector<bool>{false, true}));
    EXPECT_TRUE(message.Value());
}

TEST(ShopifyMessages, CountMessagesReachOnlyTheirOwnClass)
{
    // Starts at -1 so that a missed delivery differs from a delivered count of 0.
    int products = -1;
    int counts = 0;
    auto a = qel::TMessageSubscription::Make<TMessageProductCountChange>(
        [&](const void *, const TMessageProductCountChange &AMessage) {
            products = AMessage.Value();
        });
    auto b = qel::TMessageSubscription::Make<TMessageCountChange>(
        [&](const void *, const TMessageCountChange &) { ++counts; });
    TMessageManager::DefaultManager().SendMessage(nullptr, new TMessageProductCountChange(42));
    EXPECT_EQ(products, 42);
    EXPECT_EQ(counts, 0);
}

TEST(ShopifyClasses, SqlBuilderHelpersOfThumbnailQueries)
{
    TSQLBuilder builder;
    TSQLBuilderHelper::FromSelect(builder, QStringLiteral("SELECT 1"));
    // The comparison is exact, including the CRLF line ends and the trailing blank that separates
    // the next fragment.
    EXPECT_EQ(builder.ToString(), QStringLiteral("FROM (\r\nSELECT 1\r\n) "));

    TSQLBuilder join;
    TSQLBuilderHelper::TableAs(join, QStringLiteral("media"), QStringLiteral("m"));
    TSQLBuilderHelper::OnJoin(join);
    TSQLBuilderHelper::EqualFields(join, QStringLiteral("m"), QStringLiteral("id"),
                                   QStringLiteral("p"), QStringLiteral("id"));
    // The double blanks around ON arise because the fragments bring their own padding and are
    // appended as they are.
    EXPECT_EQ(join.ToString(), QStringLiteral("media AS m  ON  (m.id=p.id) "));
}

TEST(ShopifyClasses, CryptorRoundTripsWithTheSettingsKey)
{
    const std::shared_ptr<ICryptor> cryptor = TShopifyCryptor::Default();
    // Comparing shared pointers compares addresses, so both calls must return the same instance.
    EXPECT_EQ(cryptor, TShopifyCryptor::Default());
    const QString secret = QStringLiteral("shpat_0123456789abcdef");
    const QString encrypted = cryptor->EncryptString(secret);
    EXPECT_NE(encrypted, secret);
    EXPECT_EQ(cryptor->DecryptString(encrypted), secret);
    // The default key and vector texts, so older settings files stay readable.
    EXPECT_EQ(encrypted, TCrypt::Encrypt(secret, QStringLiteral("lk_Dovre"),
                                         QStringLiteral("HARBOR_WILLOWS7Q")));
}

TEST(ShopifyClasses, ImageLoadInfoIsEmptyWithoutIdFileOrAddress)
{
    int sender = 0;
    TImageLoadInfo info = TImageLoadInfo::Create(&sender, QStringLiteral("gid://x/1"),
                                                 QStringLiteral("a.png"), QStringLiteral("u"));
    EXPECT_FALSE(info.IsEmpty());
    TImageLoadInfo copy = TImageLoadInfo::Create(info);
    EXPECT_EQ(copy.FSender, &sender);
    // One blank part is enough to make the info empty; the id and address are still set. The
    // sender is a plain pointer that the copy shares.
    copy.FFileName = QStringLiteral(" ");
    EXPECT_TRUE(copy.IsEmpty());
}

namespace {
// Keeps each logged line in order and ignores its level, so the test can search the text
// afterwards.
class TCaptureTypesLog final : public ILoggingService
{
public:
    void Log(const QString &AMessage, TLogLevel) override { FLines.append(AMessage); }
    QStringList FLines;
};

// The virtual destructor makes the class polymorphic, which finding the run-time type through a
// pointer requires.
class TSomeModel
{
public:
    virtual ~TSomeModel() = default;
};
} // namespace

TEST(ShopifyClasses, ExceptionLogPrefixesTheClassNameOnce)
{
    Log::Finalize();
    auto capture = std::make_shared<TCaptureTypesLog>();
    TQelServices::Add<ILoggingService>(capture);
    const EQelException error(QStringLiteral("boom"));
    const TSomeModel model;
    TUtils::ExceptionLog(&model, error, QStringLiteral("DoRefresh"));
    // This name already carries the class, so it must come out as it is, while the bare
    // "DoRefresh" above gains the prefix. Both end as TSomeModel.DoRefresh.
    TUtils::ExceptionLog(&model, error, QStringLiteral("TSomeModel.DoRefresh"));
    TUtils::ExceptionLog(error, QStringLiteral("Run"));
    TQelServices::Remove(ILoggingService::IID());
    Log::Finalize();

    const QString joined = capture->FLines.join(QLatin1Char('\n'));
    // filter keeps the lines containing the text, so 2 means one matching line for each of the two
    // calls with a model.
    EXPECT_EQ(capture->FLines.filter(QStringLiteral("TSomeModel.DoRefresh")).size(), 2)
        << joined.toStdString();
    EXPECT_FALSE(joined.contains(QStringLiteral("TSomeModel.TSomeModel"))) << joined.toStdString();
    EXPECT_TRUE(joined.contains(QStringLiteral("boom"))) << joined.toStdString();
    EXPECT_TRUE(joined.contains(QStringLiteral("Run"))) << joined.toStdString();
}
