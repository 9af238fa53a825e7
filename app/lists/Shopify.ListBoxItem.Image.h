#pragma once

#include <QImage>
#include <QString>
#include <QWidget>

#include "Qel.FMX.Controls.h"

class QLabel;
class QListWidget;
class QListWidgetItem;
class QToolButton;

namespace qel {
// A picture drawn fitted into the control, keeping its proportions, centred.
class TItemPicture final : public QWidget
{
    Q_OBJECT

public:
    explicit TItemPicture(QWidget *AParent = nullptr);

    const QImage &Picture() const { return FPicture; }
    void SetPicture(const QImage &AValue);

protected:
    void paintEvent(QPaintEvent *AEvent) override;

private:
    QImage FPicture;
};

// The content of a list item placed on its list: the list item it shows.
QListWidgetItem *ListItemOf(const QWidget *AContent);
} // namespace qel

// A list item of a medium of the store: the widget shown on one item of a list box. The list
// box handles the mouse (selection, dragging) for it; its buttons take their own clicks.
class TShopifyMediaListBoxItem : public QWidget
{
    Q_OBJECT

public:
    explicit TShopifyMediaListBoxItem(QWidget *AParent = nullptr);
    ~TShopifyMediaListBoxItem() override;

    QString ID() const { return FID; }
    void SetID(const QString &AValue) { FID = AValue; }
    QString MediaContentType() const { return FMediaContentType; }
    // Another type applies the style again (its markers).
    void SetMediaContentType(const QString &AValue);
    QString URL() const { return FURL; }
    void SetURL(const QString &AValue) { FURL = AValue; }
    QString FileName() const { return FFileName; }
    void SetFileName(const QString &AValue) { FFileName = AValue; }
    QString Status() const { return FStatus; }
    void SetStatus(const QString &AValue);

    // The list item this content sits on; nothing before it is placed.
    QListWidgetItem *ListItem() const { return qel::ListItemOf(this); }

protected:
    virtual void ApplyStyle() {}

private:
    QString FID;
    QString FMediaContentType;
    QString FURL;
    QString FFileName;
    QString FStatus;
};

// A medium with its preview picture, file name, alt text, type markers and delete button.
class TShopifyImageListBoxItem final : public TShopifyMediaListBoxItem
{
    Q_OBJECT

public:
    static constexpr int ItemHeight = 64;

    explicit TShopifyImageListBoxItem(QWidget *AParent = nullptr);
    ~TShopifyImageListBoxItem() override;

    // A new item at the end of the list box (which owns it), 64 high.
    static TShopifyImageListBoxItem *Add(QListWidget *AListBox);

    QString AltText() const { return FAltText; }
    void SetAltText(const QString &AValue);
    QString PreviewURL() const { return FPreviewURL; }
    void SetPreviewURL(const QString &AValue) { FPreviewURL = AValue; }
    int ImagePosition() const { return FImagePosition; }
    void SetImagePosition(int AValue) { FImagePosition = AValue; }
    QString PreviewFileName() const { return FPreviewFileName; }
    // Setting it (again) reloads the picture.
    void SetPreviewFileName(const QString &AValue);
    const qel::TNotifyEvent &OnDelete() const { return FOnDelete; }
    void SetOnDelete(qel::TNotifyEvent AHandler) { FOnDelete = std::move(AHandler); }

    // The cache file whose picture shows; empty while a resource picture shows.
    QString ShownFileName() const { return FShownFileName; }

protected:
    void ApplyStyle() override;

private:
    void LoadPicture();

    QString FAltText;
    QString FPreviewURL;
    int FImagePosition = 0;
    QString FPreviewFileName;
    qel::TNotifyEvent FOnDelete;
    QString FShownFileName;
    qel::TItemPicture *FImage = nullptr;
    QLabel *FFileNameText = nullptr;
    QLabel *FAltTextText = nullptr;
    QToolButton *FDeleteButton = nullptr;
    QWidget *FMediaType = nullptr;
    QWidget *FMediaTypeVideo = nullptr;
    QWidget *FMediaTypeModel3D = nullptr;
};

// A list item with a thumbnail, a text and a detail text; the thumbnail is taken from the
// image cache by ImageFileName (an address gives the cache file name made from it).
class TShopifyListBoxItemWithImage final : public QWidget
{
    Q_OBJECT

public:
    static constexpr int ItemHeight = 56;

    explicit TShopifyListBoxItemWithImage(QWidget *AParent = nullptr);
    ~TShopifyListBoxItemWithImage() override;

    // A new item at the end of the list box (which owns it).
    static TShopifyListBoxItemWithImage *Add(QListWidget *AListBox, const QString &AID,
                                             const QString &AImageFileName, const QString &AText,
                                             const QString &ADetail);

    QString ID() const { return FID; }
    void SetID(const QString &AValue) { FID = AValue; }
    QString Text() const;
    void SetText(const QString &AValue);
    QString Detail() const;
    void SetDetail(const QString &AValue);
    QString ImageFileName() const { return FImageFileName; }
    // Another value reloads the picture.
    void SetImageFileName(const QString &AValue);

    // The cache file whose picture shows; empty while the placeholder shows.
    QString ShownFileName() const { return FShownFileName; }
    QListWidgetItem *ListItem() const { return qel::ListItemOf(this); }

    // The cache file name of an image file name or address.
    static QString CacheFileName(const QString &AImageFileName);

private:
    void LoadPicture();

    QString FID;
    QString FImageFileName;
    QString FShownFileName;
    qel::TItemPicture *FImage = nullptr;
    QLabel *FText = nullptr;
    QLabel *FDetail = nullptr;
};
