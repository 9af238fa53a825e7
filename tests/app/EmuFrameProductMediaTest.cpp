/*
 * Exercises the media frame of a product through its buttons, actions and drop target, and checks
 * the calls that reach the emulated store, the files written and the toasts shown. Open shows a
 * product and waits for the view model's message that its data is on screen; most other steps work
 * on the items of that list. Dialogs, file choosers, modal forms and the shell are answered by
 * functions that the fixture or a test installs, so no test waits for a person. These functions
 * and the image cache folder are put back afterwards.
 */
#include <gtest/gtest.h>

#include <mutex>

#include <QAction>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QMimeData>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QUrl>

#include "../storedata/MutationTestFixture.h"
#include "Frame.Product.Media.h"
#include "Qel.FMX.DialogService.h"
#include "Qel.MainThread.h"
#include "Qel.Notification.h"
#include "Qel.Shell.h"
#include "Shopify.Cache.Image.h"
#include "Shopify.Classes.h"
#include "Shopify.Dialogs.h"
#include "Shopify.ListBoxItem.Image.h"
#include "Shopify.ViewModel.ProductMedia.h"
#include "ToastRecorder.h"

using namespace qel::test;

namespace {

// The media frame over the emulator's store, with an image cache folder of its own, the
// dialogs answered by the test and a toast recorder in place.
class EmuFrameProductMedia : public EmuMutationTest
{
protected:
    void SetUp() override
    {
        EmuMutationTest::SetUp();
        // The image cache outlives the test, so its folder is kept here for TearDown. A fresh
        // folder also means that the first previews cannot come from an earlier test.
        FOldCacheDir = ImageCache().CacheDir();
        ImageCache().SetCacheDir(FCacheDir.path());
        FToasts = std::make_shared<TToastRecorder>();
        PlatformServiceAdd<IQelNotificationCenter>(FToasts);
        // Each confirmation is answered with yes; FDialogs keeps the messages so that a test can
        // tell whether, and how often, the user was asked.
        FOldDialog = qel::SetDialogFunction([this](const qel::TDialogRequest &ARequest) {
            FDialogs << ARequest.Message;
            return mrYes;
        });
        qel::SetShellOpenHandler([this](const QString &ATarget) {
            FOpened << ATarget;
            return true;
        });
        FFrame = std::make_unique<TFrameProductMedia>();
        FFrame->AfterConstruction();
        FFrame->resize(600, 400);
        FFrame->Show();
        // A minute is longer than the 30-second waits here, so a delayed reload does not replace
        // the list while a test looks at what the frame itself did to it.
        FFrame->ViewModel()->SetReloadDelayMs(60000);
    }
    void TearDown() override
    {
        FFrame.reset();
        qel::SetShellOpenHandler(nullptr);
        qel::SetDialogFunction(FOldDialog);
        // Tests install file choosers that capture their own local variables, so the function is
        // removed here even though SetUp installs none.
        qel::SetFileDialogFunction(nullptr);
        PlatformServiceRemove(IQelNotificationCenter::IID());
        ImageCache().SetCacheDir(FOldCacheDir);
        EmuMutationTest::TearDown();
    }

    // Shows the product and waits until its list is built.
    bool Open(const QString &AID, bool AReload = false)
    {
        // FShown is cleared and the listener added before UpdateView, so neither an earlier
        // showing nor a quick answer can mislead the wait. The listener is removed on a timeout
        // too, since a later Open adds it again.
        FShown = false;
        FFrame->ViewModel()->Subscribe(
            TQelMessageListenerEvent(this, &EmuFrameProductMedia::Heard));
        FFrame->UpdateView(
            {{QStringLiteral("ProductID"), AID}, TModelParamsHelper::ReloadData(AReload)});
        const bool shown = TMainThread::WaitFor([this] { return FShown; }, 30000);
        FFrame->ViewModel()->UnSubscribe(
            TQelMessageListenerEvent(this, &EmuFrameProductMedia::Heard));
        return shown;
    }
    void Heard(void *, TQelMessageID AMsgID, TMessageBase *)
    {
        if (AMsgID == qel::vmDataShown)
            FShown = true;
    }
    // A product of the demo store with at least ACount media, its list shown.
    QString OpenProductWithMedia(int ACount)
    {
        // Products are opened one after another until one has enough items, so on success the
        // product found is still on display. When none fits, the result is empty and callers stop
        // at their assert.
        for (const TStoreProduct &product : StoreProducts(30))
            if (Open(product.ID) && FFrame->Items().size() >= ACount)
                return product.ID;
        return QString();
    }
    QStringList PngFiles(int ACount)
    {
        QStringList files;
        for (int i = 0; i < ACount; ++i) {
            QFile file(FFilesDir.filePath(QStringLiteral("drop%1.png").arg(i)));
            EXPECT_TRUE(file.open(QIODevice::WriteOnly));
            // The 8 bytes of the PNG signature and 64 bytes of filler, 72 in all: a PNG by its
            // start, but not a picture that can be decoded. Each file is closed at the end of its
            // pass, so the returned paths are ready to be read.
            file.write(QByteArray("\x89PNG\r\n\x1a\n", 8) + QByteArray(64, 'x'));
            files << file.fileName();
        }
        return files;
    }
    QToolButton *Button(const char *AName) const
    {
        return FFrame->findChild<QToolButton *>(QString::fromLatin1(AName));
    }
    // Ids from all calls of that name run together in one list, so a test that cares about the
    // number of calls has to count them separately.
    static QStringList MediaIDsSent(const QString &AName)
    {
        QStringList ids;
        for (const TRecordedCall &call : CallsOf(AName))
            for (const QJsonValue &id : call.Variables[QStringLiteral("mediaIds")].toArray())
                ids << id.toString();
        return ids;
    }

    QTemporaryDir FCacheDir;
    QTemporaryDir FFilesDir;
    QString FOldCacheDir;
    std::shared_ptr<TToastRecorder> FToasts;
    qel::TDialogFunction FOldDialog;
    QStringList FDialogs;
    QStringList FOpened;
    std::unique_ptr<TFrameProductMedia> FFrame;
    bool FShown = false;
};

TEST_F(EmuFrameProductMedia, ListsTheMediaWithTheirPreviewsAndServesThemFromTheCacheNextTime)
{
    const QString id = OpenProductWithMedia(2);
    ASSERT_FALSE(id.isEmpty());
    const QList<TShopifyImageListBoxItem *> items = FFrame->Items();
    TQelDataSet *data = FFrame->ViewModel()->ViewData();
    ASSERT_EQ(items.size(), data->RecordCount());
    // The items are expected in the order of the records, so the cursor of the data set moves in
    // step with the loop. The equal counts asserted above keep it from running past the end.
    data->First();
    for (TShopifyImageListBoxItem *item : items) {
        EXPECT_EQ(item->ID(), data->FieldByName(QStringLiteral("id"))->AsString());
        EXPECT_EQ(
            item->PreviewFileName(),
            TUtils::Url2FileName(data->FieldByName(QStringLiteral("preview_url"))->AsString()));
        data->Next();
    }
    EXPECT_TRUE(FFrame->ListData()->item(0)->isSelected());
    EXPECT_TRUE(FFrame->ActionDelete()->isEnabled());
    EXPECT_TRUE(FFrame->ActionOpenURL()->isEnabled());
    // Previews may arrive after the list is shown. Items without a preview name and items with the
    // status FAILED are left out, as they may have no picture to wait for.
    ASSERT_TRUE(TMainThread::WaitFor(
        [&] {
            for (TShopifyImageListBoxItem *item : FFrame->Items())
                if (!item->PreviewFileName().isEmpty() &&
                    item->Status() != QLatin1String("FAILED") && item->ShownFileName().isEmpty())
                    return false;
            return true;
        },
        30000));

    Emulator().ClearRequests();
    // This time there is no wait for the pictures: they have to be there as soon as the list is
    // shown.
    ASSERT_TRUE(Open(id));
    for (TShopifyImageListBoxItem *item : FFrame->Items())
        EXPECT_FALSE(!item->PreviewFileName().isEmpty() && item->ShownFileName().isEmpty() &&
                     item->Status() != QLatin1String("FAILED"));
    // Nothing signals a request that is not made, so a late one gets 300 ms to appear.
    TMainThread::WaitFor(nullptr, 300);
    EXPECT_TRUE(Emulator().Requests(QStringLiteral("/cdn/")).isEmpty());
}

TEST_F(EmuFrameProductMedia, AProductWithoutMediaShowsAnEmptyListAndDisabledActions)
{
    // Even with nothing to list, the frame has to report its data as shown, or Open would run into
    // its timeout.
    ASSERT_TRUE(Open(QStringLiteral("gid://shopify/Product/999999999")));
    EXPECT_EQ(FFrame->ListData()->count(), 0);
    EXPECT_FALSE(FFrame->ActionDelete()->isEnabled());
    EXPECT_FALSE(FFrame->ActionDownload()->isEnabled());
    EXPECT_FALSE(FFrame->ActionOpenURL()->isEnabled());
}

TEST_F(EmuFrameProductMedia, AFileChosenInTheDialogIsStagedUploadedAndAttached)
{
    const QString id = StoreProducts(1).value(0).ID;
    ASSERT_TRUE(Open(id));
    const QStringList files = PngFiles(1);
    qel::TFileDialogRequest asked;
    qel::SetFileDialogFunction([&](const qel::TFileDialogRequest &ARequest) {
        asked = ARequest;
        return files;
    });
    Emulator().ClearRequests();
    QTest::mouseClick(Button("btnAdd"), Qt::LeftButton);
    EXPECT_TRUE(asked.MultiSelect);
    EXPECT_FALSE(asked.Save);
    ASSERT_EQ(asked.Filters.size(), 13);
    // The index counts from one: 13 is the last of the 13 filters, the one for all files.
    EXPECT_EQ(asked.FilterIndex, 13);
    EXPECT_EQ(asked.Filters.first(), QStringLiteral("Png (*.png)"));
    EXPECT_EQ(asked.Filters.last(), QStringLiteral("All files (*)"));
    ASSERT_TRUE(WaitIdle());
    // A local file takes three steps: ask for an upload address, post the bytes there, then attach
    // the result to the product.
    EXPECT_EQ(CallsOf(QStringLiteral("stagedUploadsCreate")).size(), 1);
    EXPECT_EQ(CallsOf(QStringLiteral("POST /__staged/upload")).size(), 1);
    const QList<TRecordedCall> creates = CallsOf(QStringLiteral("productCreateMedia"));
    ASSERT_EQ(creates.size(), 1);
    EXPECT_EQ(creates[0].Variables[QStringLiteral("productId")].toString(), id);
}

TEST_F(EmuFrameProductMedia, ThreeDroppedFilesAreAddedInOneCallAndRefusedWithoutAProduct)
{
    const QStringList files = PngFiles(3);
    QMimeData mime;
    QList<QUrl> urls;
    for (const QString &file : files)
        urls << QUrl::fromLocalFile(file);
    mime.setUrls(urls);
    QWidget *viewport = FFrame->ListData()->viewport();
    // A view receives drag events on its viewport, so both go there, and the enter event comes
    // before the drop as in a real drag. The result is true when both are accepted.
    auto drop = [&] {
        QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &mime, Qt::LeftButton,
                              Qt::NoModifier);
        QCoreApplication::sendEvent(viewport, &enter);
        QDropEvent dropped(QPointF(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(viewport, &dropped);
        return enter.isAccepted() && dropped.isAccepted();
    };

    Emulator().ClearRequests();
    EXPECT_FALSE(drop());
    ASSERT_TRUE(WaitIdle());
    EXPECT_TRUE(CallsOf(QStringLiteral("productCreateMedia")).isEmpty());

    const QString id = StoreProducts(1).value(0).ID;
    ASSERT_TRUE(Open(id));
    Emulator().ClearRequests();
    EXPECT_TRUE(drop());
    ASSERT_TRUE(WaitIdle());
    const QList<TRecordedCall> creates = CallsOf(QStringLiteral("productCreateMedia"));
    ASSERT_EQ(creates.size(), 1);
    // Each file is uploaded by itself, but the three are attached together in one call.
    EXPECT_EQ(creates[0].Variables[QStringLiteral("media")].toArray().size(), 3);
    EXPECT_EQ(CallsOf(QStringLiteral("POST /__staged/upload")).size(), 3);
}

TEST_F(EmuFrameProductMedia, DeleteSelectedSendsOneCallWithBothIDsAndBothLeaveTheList)
{
    ASSERT_FALSE(OpenProductWithMedia(2).isEmpty());
    const QList<TShopifyImageListBoxItem *> items = FFrame->Items();
    const int before = int(items.size());
    FFrame->ListData()->item(0)->setSelected(true);
    FFrame->ListData()->item(1)->setSelected(true);
    // The ids are copied before the click, because deleting takes the items away.
    const QStringList expected{items[0]->ID(), items[1]->ID()};
    Emulator().ClearRequests();
    QTest::mouseClick(Button("btnDelete"), Qt::LeftButton);
    EXPECT_EQ(FDialogs, QStringList{QStringLiteral(
                            "Are you sure you want to remove product media(s) completely?")});
    // Checked before WaitIdle: the items leave the list at once, without waiting for the store's
    // answer.
    EXPECT_EQ(FFrame->ListData()->count(), before - 2);
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(CallsOf(QStringLiteral("productDeleteMedia")).size(), 1);
    EXPECT_EQ(MediaIDsSent(QStringLiteral("productDeleteMedia")), expected);
}

TEST_F(EmuFrameProductMedia, TheDeleteButtonOfAnItemRemovesItAfterItsClick)
{
    ASSERT_FALSE(OpenProductWithMedia(2).isEmpty());
    // The button is a child of the item it removes, so the item must outlive the handling of the
    // click. QPointer turns null when the item is destroyed, which the wait below accepts as well
    // as a shorter list.
    QPointer<TShopifyImageListBoxItem> item = FFrame->Items().first();
    const QString mediaID = item->ID();
    const int before = FFrame->ListData()->count();
    Emulator().ClearRequests();
    QTest::mouseClick(item->findChild<QToolButton *>(QStringLiteral("button_delete")),
                      Qt::LeftButton);
    ASSERT_EQ(FDialogs.size(), 1);
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(MediaIDsSent(QStringLiteral("productDeleteMedia")), QStringList{mediaID});
    ASSERT_TRUE(TMainThread::WaitFor(
        [&] { return FFrame->ListData()->count() == before - 1 || !item; }, 30000));

    // An item the store does not know yet cannot be removed.
    ASSERT_TRUE(Open(FFrame->ViewModel()->ProductID()));
    ASSERT_FALSE(FFrame->Items().isEmpty());
    TShopifyImageListBoxItem *local = FFrame->Items().first();
    local->SetID(QString());
    const int count = FFrame->ListData()->count();
    FDialogs.clear();
    QTest::mouseClick(local->findChild<QToolButton *>(QStringLiteral("button_delete")),
                      Qt::LeftButton);
    EXPECT_TRUE(FDialogs.isEmpty());
    // A removal can follow the click with a delay, so pending events are run before the count is
    // compared.
    QCoreApplication::processEvents();
    EXPECT_EQ(FFrame->ListData()->count(), count);
}

struct DownloadCase
{
    const char *Name;
    bool Missing; // the address answers 404
};

void PrintTo(const DownloadCase &ACase, std::ostream *AOut)
{
    *AOut << ACase.Name;
}

class EmuFrameProductMediaDownload : public EmuFrameProductMedia,
                                     public ::testing::WithParamInterface<DownloadCase>
{
};

TEST_P(EmuFrameProductMediaDownload, ReplacesTheChosenFileOnlyWithASuccessfulReply)
{
    const DownloadCase &c = GetParam();
    ASSERT_FALSE(OpenProductWithMedia(1).isEmpty());
    TShopifyImageListBoxItem *item = FFrame->Items().first();
    // The type is set by hand because the first item may be of a kind that cannot be downloaded,
    // such as an external video.
    item->SetMediaContentType(QStringLiteral("IMAGE"));
    if (c.Missing)
        item->SetURL(Emulator().HttpBaseUrl() + QStringLiteral("/cdn/shop/files/none.png"));
    // The target exists beforehand so that both outcomes can be told apart: a good reply must
    // replace the old content, a 404 must leave it. The inner block closes the file before the
    // download starts.
    const QString target = FFilesDir.filePath(QStringLiteral("kept.png"));
    {
        QFile old(target);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("old content");
    }
    qel::TFileDialogRequest asked;
    qel::SetFileDialogFunction([&](const qel::TFileDialogRequest &ARequest) {
        asked = ARequest;
        return QStringList{target};
    });
    FFrame->ActionDownload()->trigger();
    EXPECT_TRUE(asked.Save);
    EXPECT_EQ(asked.Title, QStringLiteral("Download"));
    EXPECT_FALSE(asked.FileName.isEmpty());
    // Each case waits for its own sign of the end: a toast for the 404, changed content otherwise.
    // The file is opened anew in each poll, so a replaced file is noticed too.
    ASSERT_TRUE(TMainThread::WaitFor(
        [&] {
            if (c.Missing)
                return !FToasts->Texts().isEmpty();
            QFile file(target);
            return file.open(QIODevice::ReadOnly) && file.readAll() != "old content";
        },
        30000));
    QFile file(target);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray content = file.readAll();
    if (c.Missing) {
        EXPECT_EQ(content, QByteArray("old content"));
        ASSERT_EQ(FToasts->Texts().size(), 1);
        EXPECT_TRUE(FToasts->Texts().first().contains(QStringLiteral("404")));
    } else {
        EXPECT_TRUE(content.startsWith("\x89PNG"));
        // Leaves time for a toast that would come late, since its absence is what is checked.
        TMainThread::WaitFor(nullptr, 200);
        EXPECT_TRUE(FToasts->Texts().isEmpty());
    }
}

INSTANTIATE_TEST_SUITE_P(Replies, EmuFrameProductMediaDownload,
                         ::testing::Values(DownloadCase{"Found", false},
                                           DownloadCase{"NotFound", true}),
                         [](const ::testing::TestParamInfo<DownloadCase> &AInfo) {
                             return AInfo.param.Name;
                         });

TEST_F(EmuFrameProductMedia, AnExternalVideoOpensButDoesNotDownload)
{
    ASSERT_FALSE(OpenProductWithMedia(1).isEmpty());
    TShopifyImageListBoxItem *item = FFrame->Items().first();
    item->SetMediaContentType(QStringLiteral("EXTERNAL_VIDEO"));
    item->SetURL(QStringLiteral("https://www.youtube.com/watch?v=abc"));
    // Clearing and selecting again makes the selection change after the type was set, so the
    // states of the actions can follow the new type.
    FFrame->ListData()->clearSelection();
    FFrame->ListData()->item(0)->setSelected(true);
    EXPECT_FALSE(FFrame->ActionDownload()->isEnabled());
    EXPECT_TRUE(FFrame->ActionOpenURL()->isEnabled());
    QTest::mouseClick(Button("btnOpenURL"), Qt::LeftButton);
    EXPECT_EQ(FOpened, QStringList{QStringLiteral("https://www.youtube.com/watch?v=abc")});
}
TEST_F(EmuFrameProductMedia, AddFromURLRefusesABlankAddressAndSendsAGivenOne)
{
    const QString id = StoreProducts(1).value(0).ID;
    ASSERT_TRUE(Open(id));
    const QString url = Emulator().HttpsBaseUrl() + QStringLiteral("/cdn/shop/files/media-1.png");
    QString caption;
    int rowHeight = 0;
    bool stayedOpen = false;
    // This runs in place of the modal loop and plays the user: OK with the address still blank,
    // which must not close the dialog, then the address and OK once more. A different form is
    // cancelled, so the test fails on its checks and does not hang.
    const TFormModalFunction old = SetFormModalFunction([&](QWidget *AForm) {
        auto *dialog = qobject_cast<TAppDialogs *>(AForm);
        if (!dialog)
            return int(mrCancel);
        caption = dialog->CaptionLabel()->text();
        rowHeight = dialog->Rows().front()->height();
        dialog->OkButton()->click();
        stayedOpen = dialog->result() != mrOk;
        dialog->SetValue(0, url);
        dialog->OkButton()->click();
        return dialog->result();
    });
    Emulator().ClearRequests();
    QTest::mouseClick(Button("btnAddURL"), Qt::LeftButton);
    // Put back right after the click, as the function refers to local variables of this test.
    SetFormModalFunction(old);
    EXPECT_EQ(caption, QStringLiteral("Add file from URL"));
    EXPECT_EQ(rowHeight, 56);
    EXPECT_TRUE(stayedOpen);
    ASSERT_TRUE(TMainThread::WaitFor([&] { return !FToasts->Texts().isEmpty(); }, 5000));
    // Two clicks on OK, but one toast: the blank address is refused and the given one is not.
    EXPECT_EQ(FToasts->Texts(), QStringList{QStringLiteral("URL can't be blank")});
    ASSERT_TRUE(WaitIdle());
    const QList<TRecordedCall> creates = CallsOf(QStringLiteral("productCreateMedia"));
    ASSERT_EQ(creates.size(), 1);
    EXPECT_EQ(creates[0]
                  .Variables[QStringLiteral("media")]
                  .toArray()
                  .first()[QStringLiteral("originalSource")]
                  .toString(),
              url);
}

TEST_F(EmuFrameProductMedia, AddFromURLCancelledSendsNothing)
{
    ASSERT_TRUE(Open(StoreProducts(1).value(0).ID));
    const TFormModalFunction old = SetFormModalFunction([&](QWidget *AForm) {
        auto *dialog = qobject_cast<TAppDialogs *>(AForm);
        if (dialog)
            dialog->CancelButton()->click();
        return dialog ? dialog->result() : int(mrCancel);
    });
    Emulator().ClearRequests();
    FFrame->ActionAddFromURL()->trigger();
    SetFormModalFunction(old);
    // Waits for work that a cancelled dialog might still have started, so that the empty call list
    // means something.
    ASSERT_TRUE(WaitIdle());
    EXPECT_TRUE(CallsOf(QStringLiteral("productCreateMedia")).isEmpty());
    EXPECT_TRUE(FToasts->Texts().isEmpty());
}

} // namespace
