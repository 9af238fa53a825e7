#pragma once

#include "Frame.Base.h"
#include "Qel.Messaging.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;
class QVBoxLayout;
class TQelMultiView;
class TShopifyFilterCriteria;

// A caption that folds its content away and back (the filter's choice groups).
class TFilterExpander : public QWidget
{
    Q_OBJECT
public:
    TFilterExpander(const QString &AText, QWidget *AParent = nullptr);

    QToolButton *Header() const { return FHeader; }
    QWidget *Content() const { return FContent; }
    bool IsExpanded() const;
    void SetExpanded(bool AValue);

private:
    QToolButton *FHeader = nullptr;
    QWidget *FContent = nullptr;
};

// Base of the filter panels in the list views' drawers: a search box, Apply, Clear and close.
// Apply writes the controls into the list's criteria and broadcasts the kind's refresh message,
// which makes the list view model page from the start again; Clear empties the controls first.
class TFrameFilter : public TFrameBase
{
    Q_OBJECT
public:
    // Made inside a drawer, the frame fills the drawer and follows its showing and hiding.
    explicit TFrameFilter(QWidget *AOwner = nullptr);
    ~TFrameFilter() override;

    TShopifyFilterCriteria *FilterCriteria() const { return FFilterCriteria; }
    // Kept when it differs from the current one; not owned.
    void SetFilterCriteria(TShopifyFilterCriteria *AValue);
    TQelMultiView *MultiView() const { return FMultiView; }
    bool IsLoaded() const { return FIsLoaded; }

    QLineEdit *EditFilter() const { return FEdtFilter; }
    QPushButton *ButtonApply() const { return FBtnApply; }
    QPushButton *ButtonClear() const { return FBtnClear; }
    QPushButton *ButtonClose() const { return FBtnClose; }
    // The place of the kinds' controls, under the search box.
    QVBoxLayout *ContentLayout() const { return FContentLayout; }

    void DrawerShown();
    void DrawerHidden();

protected:
    // A new message of the class Apply and Clear broadcast.
    virtual std::unique_ptr<TMessageBase> RefreshMessageClass() const = 0;
    virtual void LoadListsOnce() {}
    virtual bool AcceptsCriteria(TShopifyFilterCriteria *ACriteria) const;
    virtual void ClearControls();
    virtual void ControlsToCriteria() {}
    virtual void CriteriaToControls() {}

    bool eventFilter(QObject *AWatched, QEvent *AEvent) override;
    void SetIsLoaded(bool AValue) { FIsLoaded = AValue; }

private:
    void ApplyClick();
    void ClearClick();
    void CloseClick();
    void SendApply();
    void ReportClick(const QPushButton *AButton) const;

    bool FIsLoaded = false;
    TQelMultiView *FMultiView = nullptr;               // the owner, when a drawer
    TShopifyFilterCriteria *FFilterCriteria = nullptr; // the list view model's, not owned
    QLabel *FLblTitle = nullptr;
    QPushButton *FBtnClose = nullptr;
    QPushButton *FBtnApply = nullptr;
    QPushButton *FBtnClear = nullptr;
    QLineEdit *FEdtFilter = nullptr;
    QVBoxLayout *FContentLayout = nullptr;
};

// The name a button reports to analytics: its action's name, else its own, less a leading
// "btn" in any letter case.
QString FilterClickName(const QWidget *AButton);
