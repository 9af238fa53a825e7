/*
 * Shows how a collection gets its products: the rules of a smart collection, or a product search
 * for one without rules, next to the list of its products. The bound data set is handed to a view
 * model, and DoUpdateView asks that model to refresh. Results come back as messages, which
 * OnViewModelMessaging turns into rule rows, list items or thumbnails. Images are requested per
 * item and matched on arrival by list and ID, so an answer may come after the list has changed.
 */
#include "Frame.Collection.Conditions.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "Control.ConditionRules.h"
#include "Qel.Data.Bind.h"
#include "Qel.DataSet.Model.h"
#include "Qel.FMX.Controls.h"
#include "Qel.FMX.Grid.h"
#include "Qel.FMX.ListBox.h"
#include "Qel.FMX.Objects.h"
#include "Shopify.API.Types.h"
#include "Shopify.Cache.Image.h"
#include "Shopify.ListBoxItem.Image.h"
#include "Shopify.Services.h"
#include "Shopify.ViewModel.CollectionProducts.h"

namespace {
// Looks texts up under the frame's class name, which the translation files must use as context; an
// untranslated text is returned as it is.
QString TrFrameCollectionConditions(const char *AText)
{
    return QCoreApplication::translate("TFrameCollectionConditions", AText);
}

QLabel *AreaLabel(const QString &AText, QWidget *AParent)
{
    auto *label = new QLabel(AText, AParent);
    label->setFixedHeight(24);
    return label;
}

QListWidget *ProductList(const QString &AName, QWidget *AParent)
{
    auto *list = new QListWidget(AParent);
    list->setObjectName(AName);
    list->setIconSize(QSize(40, 40));
    list->setSpacing(0);
    return list;
}

const char *const ItemIDProperty = "itemID";
} // namespace

TFrameCollectionConditions::TFrameCollectionConditions(QWidget *AOwner, QObject *ABindSource)
    : TFrameBind(AOwner, ABindSource), FViewModel(std::make_unique<TViewModelCollectionProducts>())
{
    auto *row = new QHBoxLayout(LayoutClient());
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    FConditions = new QWidget(LayoutClient());
    FConditions->setObjectName(QStringLiteral("lConditions"));
    auto *left = new QVBoxLayout(FConditions);
    left->setContentsMargins(0, 0, 8, 0);
    left->setSpacing(8);
    FConditionsArea = CreateConditionsArea(FConditions);
    left->addWidget(FConditionsArea, 1);
    left->addWidget(CreateProductsArea(FConditions), 1);
    FSearch = CreateSearchArea(LayoutClient());
    // The two sides share the width in halves whatever their contents want; the place of the
    // hidden search keeps its half.
    FSearchPlace = new QWidget(LayoutClient());
    FSearchPlace->setObjectName(QStringLiteral("lSearchPlace"));
    for (QWidget *side : {FConditions, FSearch, FSearchPlace}) {
        side->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        row->addWidget(side, 1);
    }
    // Starts in the arrangement for a smart collection. From here on ShowRuleSet shows either the
    // search or its empty place, so the row has two visible halves in both cases.
    FSearch->hide();
}

TFrameCollectionConditions::~TFrameCollectionConditions()
{
    // The listener is built from the same pointer and method as in AfterCreateView, so that it
    // names the same subscription. The view model is still alive here, since members are destroyed
    // after this body.
    FViewModel->UnSubscribe(TQelMessageListenerEvent(static_cast<TFrameBase *>(this),
                                                     &TFrameBase::OnViewModelMessaging));
    // The links refer to the sort box, so they go first; the base destructor deletes the child
    // widgets only later.
    delete FBindings;
    FBindings = nullptr;
}

QWidget *TFrameCollectionConditions::CreateConditionsArea(QWidget *AParent)
{
    auto *area = new QWidget(AParent);
    area->setObjectName(QStringLiteral("lConditionsArea"));
    auto *layout = new QVBoxLayout(area);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    auto *match = new QWidget(area);
    match->setObjectName(QStringLiteral("lMatch"));
    auto *matchRow = new QHBoxLayout(match);
    matchRow->setContentsMargins(0, 0, 0, 0);
    matchRow->addWidget(AreaLabel(TrFrameCollectionConditions("Products must match"), match));
    FAll = new QRadioButton(TrFrameCollectionConditions("all conditions"), match);
    FAll->setObjectName(QStringLiteral("rbAll"));
    FAny = new QRadioButton(TrFrameCollectionConditions("any condition"), match);
    FAny->setObjectName(QStringLiteral("rbAny"));
    // Shown only: the choice follows the rule set.
    FAll->setAttribute(Qt::WA_TransparentForMouseEvents);
    FAny->setAttribute(Qt::WA_TransparentForMouseEvents);
    // Ignoring the mouse is not enough: with focus, the arrow keys or the space bar could still
    // change the choice.
    FAll->setFocusPolicy(Qt::NoFocus);
    FAny->setFocusPolicy(Qt::NoFocus);
    matchRow->addWidget(FAll);
    matchRow->addWidget(FAny);
    matchRow->addStretch();
    layout->addWidget(match);
    FRulesBox = new QScrollArea(area);
    FRulesBox->setObjectName(QStringLiteral("sbRules"));
    FRulesBox->setFrameShape(QFrame::NoFrame);
    // The content has no layout to size it. ShowRuleSet places the rows by coordinates and sets
    // the content's size itself.
    FRulesBox->setWidgetResizable(false);
    FRulesBox->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Created without a parent because setWidget makes the scroll area its owner.
    FRulesContent = new QWidget;
    FRulesContent->setObjectName(QStringLiteral("lRules"));
    FRulesBox->setWidget(FRulesContent);
    FRulesBox->viewport()->installEventFilter(this);
    layout->addWidget(FRulesBox, 1);
    return area;
}

QWidget *TFrameCollectionConditions::CreateProductsArea(QWidget *AParent)
{
    auto *area = new QWidget(AParent);
    area->setObjectName(QStringLiteral("lProducts"));
    auto *layout = new QVBoxLayout(area);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    auto *sort = new QWidget(area);
    auto *sortRow = new QHBoxLayout(sort);
    sortRow->setContentsMargins(0, 0, 0, 0);
    sortRow->addWidget(AreaLabel(TrFrameCollectionConditions("Sort"), sort));
    FSort = new TQelComboBox(sort);
    FSort->setObjectName(QStringLiteral("cbSort"));
    FSort->addItem(TrFrameCollectionConditions("Best selling"));
    FSort->addItem(TrFrameCollectionConditions("Product title"));
    FSort->setMinimumWidth(200);
    sortRow->addWidget(FSort);
    sortRow->addStretch();
    layout->addWidget(sort);
    FData = ProductList(QStringLiteral("lbData"), area);
    layout->addWidget(FData, 1);
    return area;
}

QWidget *TFrameCollectionConditions::CreateSearchArea(QWidget *AParent)
{
    auto *area = new QWidget(AParent);
    area->setObjectName(QStringLiteral("lSearch"));
    auto *layout = new QHBoxLayout(area);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    auto *buttons = new QWidget(area);
    auto *column = new QVBoxLayout(buttons);
    column->setContentsMargins(0, 0, 0, 0);
    // This stretch and the one after the buttons share the spare height, which keeps the buttons
    // together in the middle.
    column->addStretch();
    // Each call appends below the previous one, so the order of the calls is the order on screen.
    const auto button = [&](const QString &AName) {
        auto *result = new QPushButton(buttons);
        result->setObjectName(AName);
        result->setFixedSize(32, 32);
        result->setIconSize(QSize(16, 16));
        column->addWidget(result);
        return result;
    };
    FBtnAdd = button(QStringLiteral("btnAdd"));
    FBtnRemove = button(QStringLiteral("btnRemove"));
    FBtnAddSelected = button(QStringLiteral("btnAddSelected"));
    FBtnRemoveSelected = button(QStringLiteral("btnRemoveSelected"));
    column->addStretch();
    layout->addWidget(buttons);
    auto *search = new QWidget(area);
    auto *searchColumn = new QVBoxLayout(search);
    searchColumn->setContentsMargins(0, 0, 0, 0);
    searchColumn->setSpacing(8);
    FEdtSearch = new QLineEdit(search);
    FEdtSearch->setObjectName(QStringLiteral("edtSearch"));
    FEdtSearch->setPlaceholderText(TrFrameCollectionConditions("Search products"));
    FEdtSearch->setFixedHeight(32);
    qel::SetStyleLookup(FEdtSearch, QStringLiteral("edit.search"));
    // Key presses reach SearchKey through eventFilter before the edit handles them.
    FEdtSearch->installEventFilter(this);
    searchColumn->addWidget(FEdtSearch);
    FSearchProducts = ProductList(QStringLiteral("lbSearchProducts"), search);
    searchColumn->addWidget(FSearchProducts, 1);
    layout->addWidget(search, 1);
    return area;
}

void TFrameCollectionConditions::AfterCreateView()
{
    TFrameBind::AfterCreateView();
    // Subscribed before the data set is handed over, so a message sent during that call is already
    // heard.
    FViewModel->Subscribe(TQelMessageListenerEvent(static_cast<TFrameBase *>(this),
                                                   &TFrameBase::OnViewModelMessaging));
    FViewModel->SetParentDataSet(DataSet());
    // Icons are optional: without the application core, its styles or an image list the buttons
    // simply stay blank, as does a single button whose image name is unknown.
    if (const auto styles = AppCore() ? AppCore()->DataStyles() : nullptr)
        if (qel::TImageList *images = styles->ImageList()) {
            const auto setImage = [&](QPushButton *AButton, const QString &AName) {
                const int index = styles->ImageIndex(AName);
                if (index >= 0)
                    AButton->setIcon(images->Icon(index));
            };
            setImage(FBtnAdd, QStringLiteral("forward"));
            setImage(FBtnRemove, QStringLiteral("back"));
            setImage(FBtnAddSelected, QStringLiteral("forward_all"));
            setImage(FBtnRemoveSelected, QStringLiteral("back_all"));
        }
    TryTurnOffBorder(FSort);
    LinkSortBox();
}

QString TFrameCollectionConditions::GetViewTitle()
{
    return TrFrameCollectionConditions("Products && Conditions");
}

IInterface *TFrameCollectionConditions::GetViewModelObject()
{
    // The frame keeps ownership; the pointer is valid only as long as the frame lives.
    return FViewModel.get();
}

TQelDataSet *TFrameCollectionConditions::DataSet() const
{
    // The cast gives null both for no source and for a source of another type, so callers have to
    // expect a null data set.
    const auto *source = qobject_cast<const TQelDataSetModel *>(BindSourceDB());
    return source ? source->DataSet() : nullptr;
}

void TFrameCollectionConditions::DoSetBindSourceDB(QObject *AValue)
{
    TFrameBind::DoSetBindSourceDB(AValue);
    // The view model and the sort box each hold on to the data set, so both must be moved to the
    // new one. Leaving either out would keep it on the previous source.
    FViewModel->SetParentDataSet(DataSet());
    LinkSortBox();
}

void TFrameCollectionConditions::LinkSortBox()
{
    // This runs once after the view is created and again whenever the source changes. Dropping the
    // old link first keeps the box from being tied to two data sets; the pointer is cleared
    // because the early return below may leave no new link.
    delete FBindings;
    FBindings = nullptr;
    TQelDataSet *data = DataSet();
    TQelDataSetModel *sortOrders = TViewModelCollectionProducts::SortOrderBindSource();
    if (!data || !sortOrders || !data->FindField(QStringLiteral("sortOrder")))
        return;
    FBindings = new TBindingsList(this);
    CreateLinkFillControlToField(FBindings, QStringLiteral("sortOrder"),
                                 QStringLiteral("sortOrder"), sortOrders, data, FSort,
                                 QStringLiteral("sort_order_title"));
    SetBindingsActive(FBindings, true);
    // Shown only: the collection's sort order is not changed here.
    FSort->setEnabled(false);
}

void TFrameCollectionConditions::DoUpdateView(const TModelArgs &Args)
{
    TFrameBind::DoUpdateView(Args);
    // Clearing comes before the refresh so that the previous collection's rules are not shown
    // while waiting. In the other order, rows built by an immediate answer would be deleted again.
    ClearRules();
    FViewModel->Refresh(Args);
}

void TFrameCollectionConditions::OnViewModelMessaging(void *Sender, TQelMessageID AMsgID,
                                                      TMessageBase *AData)
{
    TFrameBind::OnViewModelMessaging(Sender, AMsgID, AData);
    switch (AMsgID) {
    case qel::vmRefreshed:
        ShowRuleSet();
        break;
    case qel::vmCollectionProducts:
        FillProducts();
        break;
    case qel::vmImageLoaded:
        // A null or differently typed payload fails the cast and the message is ignored.
        if (const auto *loaded = dynamic_cast<const TMessageImageLoaded *>(AData))
            ShowThumbnail(loaded->Value());
        break;
    case qel::vmProductSearch:
        FillSearchProducts();
        break;
    default:
        break;
    }
}

QList<TConditionRules *> TFrameCollectionConditions::RuleRows() const
{
    // The rows are not kept in a list of their own: being a direct child of FRulesContent is what
    // makes a row count, so deleting it is enough to remove it.
    return FRulesContent->findChildren<TConditionRules *>(QString(), Qt::FindDirectChildrenOnly);
}

void TFrameCollectionConditions::ClearRules()
{
    // Deletes at once and not through the event loop, so a following RuleRows call no longer finds
    // the old rows.
    qDeleteAll(RuleRows());
    FRulesContent->resize(FRulesBox->viewport()->width(), 0);
}

void TFrameCollectionConditions::ShowRuleSet()
{
    TShopifyRuleSet *rules = FViewModel->RuleSet();
    // A missing rule set and an empty one are treated alike, as a collection whose products are
    // picked by hand.
    const bool smart = rules && rules->HasRules();
    FConditionsArea->setVisible(smart);
    FSearch->setVisible(!smart);
    FSearchPlace->setVisible(smart);
    if (!smart)
        return;
    // Radio buttons with one parent exclude each other, and Qt ignores unchecking the one that is
    // checked. The call that passes true therefore makes the switch, whichever of the two it is.
    FAll->setChecked(!rules->AppliedDisjunctively());
    FAny->setChecked(rules->AppliedDisjunctively());
    // Needed although DoUpdateView clears too: a second refresh message without an update in
    // between would otherwise put a second set of rows over the first.
    ClearRules();
    const int width = FRulesBox->viewport()->width();
    int top = 0;
    for (qsizetype i = 0; i < rules->Rules().Count(); ++i) {
        const TShopifyRules *rule = rules->Rules().at(i).get();
        auto *row = new TConditionRules(FRulesContent);
        row->setObjectName(QStringLiteral("Rule%1").arg(i));
        row->SetColumn(rule->Column());
        row->SetRelation(rule->Relation());
        row->SetCondition(rule->Condition());
        // Row i starts at i times RuleStep, so with three rules the tops are 0, RuleStep and twice
        // RuleStep, and the content ends up three steps high.
        row->setGeometry(0, top, width, TConditionRules::RowHeight);
        // A child added to a parent that is already visible stays hidden until it is shown
        // explicitly.
        row->show();
        top += RuleStep;
    }
    FRulesContent->resize(width, top);
}

void TFrameCollectionConditions::AddProductItem(QListWidget *AList, const TShopifyID &AID,
                                                const QString &AUrl, const QString &ATitle,
                                                const QString &AStatus)
{
    // The item has to be in the list before its image is requested, because ShowThumbnail looks
    // for an existing item with this ID and drops the image if there is none.
    TShopifyListBoxItemWithImage::Add(AList, AID, AUrl, ATitle, AStatus);
    FViewModel->RefreshImage(TImageLoadInfo::Create(AList, AID, TUtils::Url2FileName(AUrl), AUrl));
}

void TFrameCollectionConditions::FillProducts()
{
    QWidget *focused = focusWidget();
    // Painting is held back until the list is complete, so it does not flicker through its partly
    // filled states. It must be switched on again below on every path.
    FData->setUpdatesEnabled(false);
    FData->clear();
    // The list has been cleared by now, so a missing or closed data set leaves it empty.
    if (TQelDataSet *products = FViewModel->ProductsDS(); products && products->Active()) {
        // The column positions are looked up once, outside the loop. The results are used
        // unchecked, so the data set must have all four fields.
        const int id = products->FieldByName(QStringLiteral("id"))->Index();
        const int title = products->FieldByName(QStringLiteral("title"))->Index();
        const int status = products->FieldByName(QStringLiteral("status"))->Index();
        const int image = products->FieldByName(QStringLiteral("featuredImage"))->Index();
        for (int row = 0; row < products->RowCount(); ++row)
            AddProductItem(FData, products->RowValue(row, id).toString(),
                           products->RowValue(row, image).toString(),
                           products->RowValue(row, title).toString(),
                           products->RowValue(row, status).toString());
    }
    FData->setUpdatesEnabled(true);
    if (focused)
        focused->setFocus();
}

void TFrameCollectionConditions::FillSearchProducts()
{
    QWidget *focused = focusWidget();
    FSearchProducts->setUpdatesEnabled(false);
    FSearchProducts->clear();
    // Objects in the result that are not products are passed over.
    for (const auto &object : FViewModel->QueryProducts())
        if (const auto *product = dynamic_cast<const TShopifyProduct *>(object.get()))
            AddProductItem(FSearchProducts, product->ID(), product->FeaturedImageFileName(),
                           product->Title(), product->Status());
    FSearchProducts->setUpdatesEnabled(true);
    if (focused)
        focused->setFocus();
}

void TFrameCollectionConditions::ShowThumbnail(const TImageLoadInfo &AInfo)
{
    QListWidget *list = nullptr;
    // The sender is only compared with the two lists and never used as a pointer, so a request
    // made by another view is recognised as foreign and ignored.
    for (QListWidget *candidate : {FData, FSearchProducts})
        if (AInfo.FSender == candidate)
            list = candidate;
    if (!list)
        return;
    // Stops at the first item with the ID. If the list was refilled in the meantime and the
    // product is gone, the loop ends without a change.
    for (int i = 0; i < list->count(); ++i)
        if (auto *item =
                qobject_cast<TShopifyListBoxItemWithImage *>(list->itemWidget(list->item(i)));
            item && item->ID() == AInfo.FId) {
            item->SetImageFileName(AInfo.FFileName);
            return;
        }
}

// Returns true when the key has been dealt with and must not reach the edit, false when the edit
// should handle it as usual.
bool TFrameCollectionConditions::SearchKey(int AKey)
{
    switch (AKey) {
    case Qt::Key_Backspace:
        // The edit still takes the key; the old results no longer match its text.
        FSearchProducts->clear();
        return false;
    case Qt::Key_Return:
    case Qt::Key_Enter: {
        TQelDataSet *data = DataSet();
        const TQelField *id =
            data && data->Active() ? data->FindField(QStringLiteral("id")) : nullptr;
        // Searches only on Enter, not while typing. Without an open data set or an "id" field the
        // collection's ID is passed as an empty string.
        FViewModel->SearchProducts(id ? id->AsString() : QString(), FEdtSearch->text());
        return true;
    }
    case Qt::Key_Escape:
        FEdtSearch->clear();
        FSearchProducts->clear();
        // Taking the key also keeps Escape from travelling on to a surrounding window.
        return true;
    default:
        return false;
    }
}

bool TFrameCollectionConditions::eventFilter(QObject *AWatched, QEvent *AEvent)
{
    // The type is tested first, which is what makes the cast to QKeyEvent valid.
    if (AWatched == FEdtSearch && AEvent->type() == QEvent::KeyPress)
        return SearchKey(static_cast<QKeyEvent *>(AEvent)->key());
    if (AWatched == FRulesBox->viewport() && AEvent->type() == QEvent::Resize)
        for (TConditionRules *row : RuleRows())
            row->resize(FRulesBox->viewport()->width(), row->height());
    return TFrameBind::eventFilter(AWatched, AEvent);
}
