#pragma once

#include <map>
#include <memory>
#include <vector>

#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>

#include "Qel.SysUtils.h"

class QLabel;
class QListWidget;
class QListWidgetItem;
class TLinkGridToDataSource;
class TQelGrid;

// Puts the path icon AImageName ("PATH_ADD") on a button whose style has the parts "ImgPath",
// "Img" and "text"; an empty name (or an unknown icon) hides the icon parts.
void SetButtonPathIcon(QWidget *AButton, const QString &AImageName);

// The content of a list-box item with a path icon: the parts "lImgPath" (the icon's holder),
// "ImgPath" and "text". Placed on its list item with Add.
class TQelListBoxItem : public QWidget
{
    Q_OBJECT

public:
    explicit TQelListBoxItem(QWidget *AParent = nullptr);
    ~TQelListBoxItem() override;

    // A new item of the list box showing AText and the icon AImagePathName.
    static TQelListBoxItem *Add(QListWidget *AListBox, const QString &AText,
                                const QString &AImagePathName = QString());

    QString Text() const;
    void SetText(const QString &AText);
    QString ImagePathName() const { return FImagePathName; }
    void SetImagePathName(const QString &AValue);
    QString StyleLookup() const;
    void SetStyleLookup(const QString &AValue);

private:
    void ApplyStyle();

    QString FImagePathName;
    QLabel *FText = nullptr;
};

class THotTrackEvents;

// Hot-tracking of list-box items: the item under the mouse takes the hot-track style, the
// others (unless selected) the default item style. One instance for the program.
class TListBoxHotTrack final : public QObject
{
    Q_OBJECT

public:
    static TListBoxHotTrack &Instance();

    // Nothing for nil or for a list box already registered.
    void ApplyHotTrack(QListWidget *AControl, const QString &AHotTrackStyle,
                       const QString &ADefItemStyle);
    void Remove(QListWidget *AControl);
    void Clear();
    bool IsRegistered(const QListWidget *AControl) const;

private:
    TListBoxHotTrack();
    ~TListBoxHotTrack() override;

    std::map<const QListWidget *, std::unique_ptr<THotTrackEvents>> FItems;
};

class TGridAutoWidthItem;

// Proportional column widths of grids: on every resize of a registered grid, after the grid's
// own handling, its link columns share the viewport's width in proportion to their declared
// widths, within their limits. One instance for the program.
class TGridAutoWidth final : public QObject
{
    Q_OBJECT

public:
    static TGridAutoWidth &Instance();

    // Nothing for nil or a grid already registered (the first registration stays).
    void Add(TQelGrid *AGrid, TLinkGridToDataSource *AGridDBLink);
    // Shares the width of a registered grid now: after its link rebuilt the columns at their
    // declared widths, when no resize of the grid may follow.
    void Apply(TQelGrid *AGrid);
    void Remove(TQelGrid *AGrid);
    void Clear();
    bool IsRegistered(const TQelGrid *AGrid) const;

private:
    TGridAutoWidth();
    ~TGridAutoWidth() override;

    std::map<const TQelGrid *, std::unique_ptr<TGridAutoWidthItem>> FItems;
};

class TQelMultiView;

// How a multi-view shows its drawer.
class TQelMultiViewPresentation
{
public:
    explicit TQelMultiViewPresentation(TQelMultiView *AMultiView) : FMultiView(AMultiView) {}
    virtual ~TQelMultiViewPresentation() = default;
    virtual void Open();
    virtual void Close();

protected:
    TQelMultiView *FMultiView;
};

// The pushing drawer: the detail moves aside for the drawer.
class TQelMultiViewDrawerPushingPresentation : public TQelMultiViewPresentation
{
public:
    using TQelMultiViewPresentation::TQelMultiViewPresentation;
    void Open() override;
    void Close() override;
};

// The overlapping drawer: the drawer lies over the detail; it does not open while the
// multi-view itself is hidden.
class TQelMultiViewDrawerOverlapPresentation : public TQelMultiViewPresentation
{
public:
    using TQelMultiViewPresentation::TQelMultiViewPresentation;
    void Open() override;
};

// A drawer (the master) beside or over the detail content.
class TQelMultiView : public QWidget
{
    Q_OBJECT

public:
    enum class TDrawerMode
    {
        Push,
        Overlap
    };

    explicit TQelMultiView(QWidget *AParent = nullptr);
    ~TQelMultiView() override;

    QWidget *MasterPanel() const { return FMaster; }
    QWidget *DetailPanel() const { return FDetail; }
    TDrawerMode Mode() const { return FMode; }
    void SetMode(TDrawerMode AValue);
    int MasterWidth() const { return FMasterWidth; }
    void SetMasterWidth(int AValue);
    bool IsShowed() const { return FShowed; }
    void ShowMaster();
    void HideMaster();
    // Toggles the drawer, as a click on its master button would.
    void CallMasterButtonClick();
    TQelMultiViewPresentation *Presentation() const { return FPresentation.get(); }

protected:
    void resizeEvent(QResizeEvent *AEvent) override;

private:
    friend class TQelMultiViewPresentation;
    friend class TQelMultiViewDrawerPushingPresentation;
    void Layout();

    QWidget *FMaster = nullptr;
    QWidget *FDetail = nullptr;
    std::unique_ptr<TQelMultiViewPresentation> FPresentation;
    TDrawerMode FMode = TDrawerMode::Push;
    int FMasterWidth = 250;
    bool FShowed = false;
};
