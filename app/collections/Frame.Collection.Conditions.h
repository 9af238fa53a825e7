/*
 * Joins one view model, which the frame owns, to the widgets of a collection tab. Separate methods
 * build the conditions, products and search areas, and others put rules, products and search hits
 * into them. View model messages, view updates and a change of bind source enter through the
 * overridden hooks. The public getters hand out the frame's own pointers, so a caller may use them
 * but must not delete them.
 */
#pragma once

#include <memory>

#include <QList>
#include <QPointer>

#include "Frame.Bind.h"
#include "Shopify.Classes.h"

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QScrollArea;
class TBindingsList;
class TConditionRules;
class TQelComboBox;
class TQelDataSet;
class TViewModelCollectionProducts;

// The "Products && Conditions" tab of a collection: a smart collection's rules with its
// "all"/"any" choice, the collection's products with their sort order, and for a manual
// collection a product search. Shown only: the transfer buttons are not bound.
class TFrameCollectionConditions : public TFrameBind
{
    Q_OBJECT
public:
    static constexpr int RuleStep = 44;

    explicit TFrameCollectionConditions(QWidget *AOwner = nullptr, QObject *ABindSource = nullptr);
    // Must be defined where TViewModelCollectionProducts is a complete type: FViewModel deletes
    // one, and this header only declares the class.
    ~TFrameCollectionConditions() override;

    TViewModelCollectionProducts *ViewModel() const { return FViewModel.get(); }
    QWidget *LayoutConditions() const { return FConditions; }
    QWidget *LayoutSearch() const { return FSearch; }
    QRadioButton *RadioAll() const { return FAll; }
    QRadioButton *RadioAny() const { return FAny; }
    // The list itself is returned by value, so changing it does not change the rows on screen; the
    // rows it points to are the real ones.
    QList<TConditionRules *> RuleRows() const;
    TQelComboBox *SortBox() const { return FSort; }
    QListWidget *ProductsList() const { return FData; }
    QListWidget *SearchList() const { return FSearchProducts; }
    QLineEdit *SearchEdit() const { return FEdtSearch; }

    void OnViewModelMessaging(void *Sender, TQelMessageID AMsgID, TMessageBase *AData) override;

protected:
    void AfterCreateView() override;
    void DoUpdateView(const TModelArgs &Args) override;
    void DoSetBindSourceDB(QObject *AValue) override;
    IInterface *GetViewModelObject() override;
    QString GetViewTitle() override;
    QString GetImageName() override { return QStringLiteral("conditions"); }
    bool eventFilter(QObject *AWatched, QEvent *AEvent) override;

private:
    QWidget *CreateConditionsArea(QWidget *AParent);
    QWidget *CreateProductsArea(QWidget *AParent);
    QWidget *CreateSearchArea(QWidget *AParent);
    TQelDataSet *DataSet() const;
    void LinkSortBox();
    void ClearRules();
    void ShowRuleSet();
    void FillProducts();
    void FillSearchProducts();
    void ShowThumbnail(const TImageLoadInfo &AInfo);
    // The target list is a parameter, so one method can serve both FData and FSearchProducts.
    void AddProductItem(QListWidget *AList, const TShopifyID &AID, const QString &AUrl,
                        const QString &ATitle, const QString &AStatus);
    bool SearchKey(int AKey);

    std::unique_ptr<TViewModelCollectionProducts> FViewModel;
    // The widget pointers start as null, so a getter called before its widget has been created
    // returns null.
    QWidget *FConditions = nullptr;
    QWidget *FConditionsArea = nullptr;
    QWidget *FSearch = nullptr;
    QWidget *FSearchPlace = nullptr;
    QRadioButton *FAll = nullptr;
    QRadioButton *FAny = nullptr;
    QScrollArea *FRulesBox = nullptr;
    QWidget *FRulesContent = nullptr;
    TQelComboBox *FSort = nullptr;
    QListWidget *FData = nullptr;
    QLineEdit *FEdtSearch = nullptr;
    QListWidget *FSearchProducts = nullptr;
    QPushButton *FBtnAdd = nullptr;
    QPushButton *FBtnRemove = nullptr;
    QPushButton *FBtnAddSelected = nullptr;
    QPushButton *FBtnRemoveSelected = nullptr;
    TBindingsList *FBindings = nullptr;
};
