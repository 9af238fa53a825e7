/*
 * Builds the content widgets for rows of a QListWidget: a store medium with preview, type markers
 * and delete button, and a plainer row with a thumbnail and two texts. Add creates the list item
 * and the content and joins them with setItemWidget. Later, setters store a value and refresh the
 * row through ApplyStyle or LoadPicture. Both kinds of row end in ShowCachedPicture, which reads
 * the image cache and notes in FShownFileName which file is on screen. Nothing is downloaded here,
 * so a file that reaches the cache later appears only when the picture is loaded again.
 */
#include "Shopify.ListBoxItem.Image.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QToolButton>
#include <QVBoxLayout>

#include "Qel.FMX.Graphics.h"
#include "Qel.PathIcons.h"
#include "Shopify.Cache.Image.h"
#include "Shopify.Classes.h"

namespace {
// Compared exactly, so a lower-case "failed" counts as an ordinary status.
const QString FailedStatus = QStringLiteral("FAILED");

QString TrShopifyListBoxItemImage(const char *AText)
{
    return QCoreApplication::translate("TShopifyImageListBoxItem", AText);
}

QLabel *NewText(QWidget *AParent, const QString &AName)
{
    auto *label = new QLabel(AParent);
    label->setObjectName(AName);
    // A QLabel detects rich text by itself; plain text shows a file name or alt text that looks
    // like HTML literally.
    label->setTextFormat(Qt::PlainText);
    return label;
}

// A small marker drawn from a path icon.
QLabel *NewMarker(QWidget *AParent, const QString &AName, const QString &AIcon)
{
    auto *marker = new QLabel(AParent);
    marker->setObjectName(AName);
    // The 16 pixel icon is centred in 18, which leaves 1 pixel on each side.
    marker->setFixedSize(18, 18);
    marker->setPixmap(QPixmap::fromImage(qel::PathIconImage(AIcon, 16, QColor(0x5b, 0x6b, 0x79))));
    marker->setAlignment(Qt::AlignCenter);
    return marker;
}

// Loads the cached file into the picture unless it shows already; a missing file shows the
// placeholder. A file that cannot be read leaves the picture as it was.
void ShowCachedPicture(qel::TItemPicture *APicture, const QString &AFileName,
                       QString &AShownFileName)
{
    // The existence check comes before the comparison of names, so a file that has left the cache
    // gives way to the placeholder even if it was the one showing. Clearing AShownFileName lets a
    // later call load the file once it is back.
    if (!ImageCache().GetExists(AFileName)) {
        APicture->SetPicture(qel::ResourcePicture(QStringLiteral("thumb_load_image")));
        AShownFileName.clear();
        return;
    }
    if (AShownFileName == AFileName)
        return;
    QImage image;
    // After a failed read AShownFileName keeps its old value as well, so it still names the
    // picture on screen and the next call tries the new file again.
    if (!image.load(ImageCache().GetFilePath(AFileName)))
        return;
    APicture->SetPicture(image);
    AShownFileName = AFileName;
}
} // namespace

// --- TItemPicture ------------------------------------------------------------------------------

namespace qel {
TItemPicture::TItemPicture(QWidget *AParent) : QWidget(AParent)
{
}

void TItemPicture::SetPicture(const QImage &AValue)
{
    FPicture = AValue;
    update();
}

void TItemPicture::paintEvent(QPaintEvent *)
{
    if (FPicture.isNull())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // The picture grows or shrinks to the largest size that fits: 100 x 50 in a 56 x 56 control
    // becomes 56 x 28, drawn at x 0 and y (56 - 28) / 2 = 14.
    const QSize size = FPicture.size().scaled(this->size(), Qt::KeepAspectRatio);
    const QRect target(QPoint((width() - size.width()) / 2, (height() - size.height()) / 2), size);
    painter.drawImage(target, FPicture);
}

QListWidgetItem *ListItemOf(const QWidget *AContent)
{
    if (!AContent || !AContent->parentWidget())
        return nullptr;
    // setItemWidget makes the content a child of the list's viewport, so the list is the
    // grandparent. Content that sits anywhere else fails the cast and gives null.
    auto *list = qobject_cast<QListWidget *>(AContent->parentWidget()->parentWidget());
    if (!list)
        return nullptr;
    // The items are compared one by one, so a call costs more the longer the list is.
    for (int i = 0; i < list->count(); ++i)
        if (list->itemWidget(list->item(i)) == AContent)
            return list->item(i);
    return nullptr;
}
} // namespace qel

// --- TShopifyMediaListBoxItem -----------------------------------------------------------------

TShopifyMediaListBoxItem::TShopifyMediaListBoxItem(QWidget *AParent) : QWidget(AParent)
{
    // A QWidget subclass paints a style sheet background only with this attribute set.
    setAttribute(Qt::WA_StyledBackground);
}

TShopifyMediaListBoxItem::~TShopifyMediaListBoxItem()
{
    // Runs before ~QWidget deletes the child widgets. In a TShopifyImageListBoxItem the derived
    // members are already destroyed by now.
    qel::MarkDestroying(this);
}

void TShopifyMediaListBoxItem::SetMediaContentType(const QString &AValue)
{
    // An unchanged type skips ApplyStyle, which in the image item goes through the picture, both
    // texts and the markers.
    if (FMediaContentType == AValue)
        return;
    FMediaContentType = AValue;
    ApplyStyle();
}

void TShopifyMediaListBoxItem::SetStatus(const QString &AValue)
{
    // For the image item a change to or from "FAILED" swaps the picture, the caption and its
    // colour.
    if (FStatus == AValue)
        return;
    FStatus = AValue;
    ApplyStyle();
}

// --- TShopifyImageListBoxItem -----------------------------------------------------------------

TShopifyImageListBoxItem::TShopifyImageListBoxItem(QWidget *AParent)
    : TShopifyMediaListBoxItem(AParent)
{
    qel::SetStyleLookup(this, QStringLiteral("list.item.image"));
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(8, 4, 8, 4);
    layout->setSpacing(10);

    // The picture with the type markers over its lower right corner.
    auto *imageHolder = new QWidget(this);
    // The holder has no layout, so its children are placed by hand: the marker box at 36 with size
    // 20 ends at 36 + 20 = 56, flush with the corner. It is created after the picture and
    // therefore stacked above it.
    imageHolder->setFixedSize(56, 56);
    FImage = new qel::TItemPicture(imageHolder);
    FImage->setObjectName(QStringLiteral("image"));
    FImage->setGeometry(0, 0, 56, 56);
    FMediaType = new QWidget(imageHolder);
    FMediaType->setObjectName(QStringLiteral("media_type"));
    FMediaType->setGeometry(36, 36, 20, 20);
    auto *markers = new QHBoxLayout(FMediaType);
    // Margins of 1 leave 18 of the 20 pixels, room for one marker; ApplyStyle shows at most one at
    // a time.
    markers->setContentsMargins(1, 1, 1, 1);
    FMediaTypeVideo = NewMarker(FMediaType, QStringLiteral("media_type_video"),
                                QStringLiteral("PATH_MEDIA_VIDEO"));
    FMediaTypeModel3D = NewMarker(FMediaType, QStringLiteral("media_type_model3d"),
                                  QStringLiteral("PATH_MEDIA_MODEL3D"));
    markers->addWidget(FMediaTypeVideo);
    markers->addWidget(FMediaTypeModel3D);

    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    FFileNameText = NewText(this, QStringLiteral("filename"));
    FAltTextText = NewText(this, QStringLiteral("alt_text"));
    texts->addStretch(1);
    texts->addWidget(FFileNameText);
    texts->addWidget(FAltTextText);
    texts->addStretch(1);

    FDeleteButton = new QToolButton(this);
    FDeleteButton->setObjectName(QStringLiteral("button_delete"));
    FDeleteButton->setIcon(QIcon(QPixmap::fromImage(
        qel::PathIconImage(QStringLiteral("PATH_DELETE"), 20, QColor(0xc0, 0x39, 0x2b)))));
    FDeleteButton->setToolTip(TrShopifyListBoxItemImage("Remove"));
    FDeleteButton->setFocusPolicy(Qt::NoFocus);
    // The handler is looked up at the click, so it can be set after construction, and without one
    // the click does nothing. The row is not removed here; that is left to the handler.
    connect(FDeleteButton, &QToolButton::clicked, this, [this] {
        if (FOnDelete)
            FOnDelete(this);
    });

    layout->addWidget(imageHolder);
    layout->addLayout(texts, 1);
    layout->addWidget(FDeleteButton);
    // With the type still empty this hides both markers and their box.
    ApplyStyle();
}

TShopifyImageListBoxItem::~TShopifyImageListBoxItem() = default;

TShopifyImageListBoxItem *TShopifyImageListBoxItem::Add(QListWidget *AListBox)
{
    if (!AListBox)
        return nullptr;
    // Constructing the item with the list appends it. This has to precede setItemWidget, which
    // finds the row by the item's place in the list.
    auto *item = new QListWidgetItem(AListBox);
    auto *content = new TShopifyImageListBoxItem;
    // The row takes its height from this hint, not from the widget: 64 is the 56 pixel picture
    // plus margins of 4 above and below.
    item->setSizeHint(QSize(0, ItemHeight));
    AListBox->setItemWidget(item, content);
    return content;
}

void TShopifyImageListBoxItem::SetAltText(const QString &AValue)
{
    FAltText = AValue;
    ApplyStyle();
}

void TShopifyImageListBoxItem::SetPreviewFileName(const QString &AValue)
{
    // Equal values are not filtered out: setting the same name again after its file has reached
    // the cache replaces the placeholder.
    FPreviewFileName = AValue;
    ApplyStyle();
}

void TShopifyImageListBoxItem::ApplyStyle()
{
    if (!FImage)
        return;
    LoadPicture();
    const bool failed = Status() == FailedStatus;
    FFileNameText->setText(failed ? TrShopifyListBoxItemImage("Failed media") : FPreviewFileName);
    // The empty style sheet takes the red away again when the medium is no longer failed.
    FFileNameText->setStyleSheet(failed ? QStringLiteral("color: #ff0000;") : QString());
    FAltTextText->setText(FAltText);

    const QString type = MediaContentType();
    FMediaType->hide();
    FMediaTypeVideo->setVisible(type == QLatin1String("VIDEO") ||
                                type == QLatin1String("EXTERNAL_VIDEO"));
    FMediaTypeModel3D->setVisible(type == QLatin1String("MODEL_3D"));
    // isHidden reads the marker's own flag, as set just above. isVisible would be false while the
    // box around it is hidden, and the box would then stay hidden for good.
    if (!FMediaTypeVideo->isHidden() || !FMediaTypeModel3D->isHidden())
        FMediaType->show();
}

void TShopifyImageListBoxItem::LoadPicture()
{
    // A failed medium does not consult the cache. Clearing the shown name makes the preview load
    // again if the status changes later, instead of being taken for already showing.
    if (Status() == FailedStatus) {
        FImage->SetPicture(qel::ResourcePicture(QStringLiteral("thumb_failed")));
        FShownFileName.clear();
        return;
    }
    ShowCachedPicture(FImage, FPreviewFileName, FShownFileName);
}

// --- TShopifyListBoxItemWithImage -------------------------------------------------------------

TShopifyListBoxItemWithImage::TShopifyListBoxItemWithImage(QWidget *AParent) : QWidget(AParent)
{
    // The list box handles the mouse (selection, hot-tracking) for its items.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_StyledBackground);
    qel::SetStyleLookup(this, QStringLiteral("list.item.details.with.image"));
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(8, 4, 8, 4);
    layout->setSpacing(10);
    FImage = new qel::TItemPicture(this);
    FImage->setObjectName(QStringLiteral("image"));
    FImage->setFixedSize(44, 44);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    FText = NewText(this, QStringLiteral("text"));
    FDetail = NewText(this, QStringLiteral("detail"));
    texts->addStretch(1);
    texts->addWidget(FText);
    texts->addWidget(FDetail);
    texts->addStretch(1);
    layout->addWidget(FImage);
    layout->addLayout(texts, 1);
    LoadPicture();
}

TShopifyListBoxItemWithImage::~TShopifyListBoxItemWithImage()
{
    qel::MarkDestroying(this);
}

TShopifyListBoxItemWithImage *TShopifyListBoxItemWithImage::Add(QListWidget *AListBox,
                                                                const QString &AID,
                                                                const QString &AImageFileName,
                                                                const QString &AText,
                                                                const QString &ADetail)
{
    if (!AListBox)
        return nullptr;
    auto *item = new QListWidgetItem(AListBox);
    auto *content = new TShopifyListBoxItemWithImage;
    content->SetID(AID);
    content->SetText(AText);
    content->SetDetail(ADetail);
    // Loads the thumbnail if the name is not empty; an empty one equals the initial value and
    // returns early, the constructor having already called LoadPicture.
    content->SetImageFileName(AImageFileName);
    // The 44 pixel thumbnail and two margins of 4 need 52, so 56 leaves 4 to spare.
    item->setSizeHint(QSize(0, ItemHeight));
    AListBox->setItemWidget(item, content);
    return content;
}

QString TShopifyListBoxItemWithImage::Text() const
{
    return FText->text();
}

void TShopifyListBoxItemWithImage::SetText(const QString &AValue)
{
    FText->setText(AValue);
}

QString TShopifyListBoxItemWithImage::Detail() const
{
    return FDetail->text();
}

void TShopifyListBoxItemWithImage::SetDetail(const QString &AValue)
{
    FDetail->setText(AValue);
}

void TShopifyListBoxItemWithImage::SetImageFileName(const QString &AValue)
{
    // Unlike SetPreviewFileName, setting the same value again does not look in the cache a second
    // time.
    if (FImageFileName == AValue)
        return;
    FImageFileName = AValue;
    LoadPicture();
}

// Gives the cache's name for an address and returns other values unchanged, so "thumb.png" stays
// "thumb.png". Case is ignored, so "HTTPS" counts as an address too.
QString TShopifyListBoxItemWithImage::CacheFileName(const QString &AImageFileName)
{
    // "http" covers "https".
    if (AImageFileName.startsWith(QLatin1String("http"), Qt::CaseInsensitive))
        return TUtils::Url2FileName(AImageFileName);
    return AImageFileName;
}

void TShopifyListBoxItemWithImage::LoadPicture()
{
    // FShownFileName receives the converted cache name, so it can differ from FImageFileName when
    // that is an address.
    ShowCachedPicture(FImage, CacheFileName(FImageFileName), FShownFileName);
}
