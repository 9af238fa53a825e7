#pragma once

#include <QPointer>
#include <QString>
#include <QStringList>

#include "View.Child.h"

class QAction;
class QPushButton;
class QSplitter;
class QTabWidget;
class TBindingsList;
class TDictionaryFrames;
class TLinkGridToDataSource;
class TQelDataSetModel;
class TQelGrid;
class TQelMultiView;

// A read-only list screen: a grid of one page of the view model's rows with refresh and filter
// buttons, a filter drawer, a pagination bar and, below a splitter, detail tabs about the
// current row. Each tab loads once per row, when it is first shown. The collections and
// locations screens differ only in what the slots below give.
class TChildDetailsList : public TChildView
{
    Q_OBJECT
public:
    // Bit of a detail frame's tag: loaded for the current row.
    static constexpr int LoadedFlag = 1;
    static constexpr int DrawerWidth = 350;

    TChildDetailsList(QWidget *AOwner, const QString &AGridName);
    ~TChildDetailsList() override;

    TQelGrid *Grid() const { return FGrid; }
    TQelDataSetModel *BindSourceDB() const { return FBindSourceDB; }
    QTabWidget *DetailsTabs() const { return FTabs; }
    TDictionaryFrames *DetailsFrames() const { return FDetailsTabs; }
    TQelMultiView *FilterDrawer() const { return FMultiView; }
    TFrameBase *FilterFrame() const { return FFilter; }
    QPushButton *ButtonRefresh() const { return FBtnRefresh; }
    QPushButton *ButtonFilter() const { return FBtnFilter; }
    QAction *ActionRefresh() const { return FActionRefresh; }
    QAction *ActionFilter() const { return FActionFilter; }
    QWidget *LayoutPagination() const { return FLayoutPagination; }

    static bool IsFrameLoaded(const QObject *AFrame);
    static void SetFrameLoaded(QObject *AFrame, bool AValue);

    // Opens or closes the filter drawer, as a click on the filter button.
    void ToggleFilter();

protected:
    // The kinds' parts.
    virtual QStringList DetailsTabClasses() const = 0;
    // The name of the refresh argument that carries the current row's ID.
    virtual QString DetailsIDArgName() const = 0;
    virtual void AddGridColumns(TLinkGridToDataSource *ALink) = 0;
    // The filter frame made with the drawer as its owner (it places itself in the drawer's
    // panel), given the view model's criteria; nullptr for none.
    virtual TFrameBase *CreateFilterFrame(TQelMultiView *ADrawer) = 0;

    // Places a widget between the header and the grid panel (a description line).
    void InsertAboveGrid(QWidget *AWidget);

    TFrameBase *CreatePaginationView() override;
    void AfterCreateView() override;
    void DoShow() override;
    void SetupView() override;
    void DoBeginUpdate() override;
    void DoEndUpdate() override;
    void resizeEvent(QResizeEvent *AEvent) override;
    bool eventFilter(QObject *AWatched, QEvent *AEvent) override;

private:
    QPushButton *AddHeaderButton(const QString &AName, const QString &AText, const QString &AStyle,
                                 const QString &AIcon);
    void CreateDrawer();
    void AddDetailsTab(const QString &AClassName);
    void BindSourceDataChanged();
    void UpdateActiveTab();
    void PlaceDrawer();

    QPushButton *FBtnRefresh = nullptr;
    QPushButton *FBtnFilter = nullptr;
    QAction *FActionRefresh = nullptr;
    QAction *FActionFilter = nullptr;
    QWidget *FContent = nullptr;
    QWidget *FPanelGrid = nullptr;
    TQelGrid *FGrid = nullptr;
    QWidget *FLayoutPagination = nullptr;
    QSplitter *FSplitter = nullptr;
    QTabWidget *FTabs = nullptr;
    TBindingsList *FBindings = nullptr;
    TLinkGridToDataSource *FGridLink = nullptr;
    TQelDataSetModel *FBindSourceDB = nullptr;
    TDictionaryFrames *FDetailsTabs = nullptr;
    TQelMultiView *FMultiView = nullptr;
    QPointer<TFrameBase> FFilter;
    bool FTabUpdatePending = false;
};
