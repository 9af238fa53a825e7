/*
 * Carries filter values between the controls of a panel and a criteria object that the panel does
 * not own. Inside a drawer the panel watches the master panel's events: showing it loads the lists
 * and copies the criteria into the controls, hiding it turns the shadow off. Apply and Clear go
 * the other way: they write the controls into the criteria, hide the drawer and then broadcast the
 * refresh message. Derived classes supply the message and, through the virtual methods, the lists
 * and the copying in both directions.
 */
#include "Frame.Filter.h"

#include <QAction>
#include <QCoreApplication>
#include <QEvent>
#include <QGraphicsEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "Qel.FMX.Analytics.Google.h"
#include "Qel.FMX.Controls.h"
#include "Qel.FMX.StdCtrls.h"
#include "Qel.Logs.h"
#include "Qel.PathIcons.h"
#include "Shopify.FMX.Classes.h"

namespace {
QString TrFrameFilter(const char *AText)
{
    return QCoreApplication::translate("TFrameFilter", AText);
}

QPushButton *NewButton(QWidget *AParent, const QString &AName, const QString &AText,
                       const QString &AStyle = QString())
{
    auto *button = new QPushButton(AText, AParent);
    button->setObjectName(AName);
    button->setFixedSize(80, 32);
    if (!AStyle.isEmpty())
        qel::SetStyleLookup(button, AStyle);
    return button;
}
} // namespace

QString FilterClickName(const QWidget *AButton)
{
    if (!AButton)
        return QString();
    QString name = AButton->objectName();
    // A default action wins even when its object name is empty; the result is then empty too, and
    // ReportClick sends nothing.
    if (auto *tool = qobject_cast<const QToolButton *>(AButton); tool && tool->defaultAction())
        name = tool->defaultAction()->objectName();
    // "btnApply" becomes "Apply" and "BTNClear" becomes "Clear"; a bare "btn" becomes empty.
    if (name.startsWith(QLatin1String("btn"), Qt::CaseInsensitive))
        name = name.mid(3);
    return name;
}

// --- TFilterExpander --------------------------------------------------------------------------

TFilterExpander::TFilterExpander(const QString &AText, QWidget *AParent) : QWidget(AParent)
{
    qel::SetStyleLookup(this, QStringLiteral("expander.right"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    FHeader = new QToolButton(this);
    FHeader->setObjectName(QStringLiteral("header"));
    FHeader->setText(AText);
    FHeader->setCheckable(true);
    FHeader->setChecked(true);
    FHeader->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    FHeader->setArrowType(Qt::DownArrow);
    FHeader->setAutoRaise(true);
    FHeader->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    FHeader->setFixedHeight(28);
    layout->addWidget(FHeader);
    FContent = new QWidget(this);
    FContent->setObjectName(QStringLiteral("content"));
    FContent->setFixedHeight(39);
    layout->addWidget(FContent);
    connect(FHeader, &QToolButton::toggled, this, &TFilterExpander::SetExpanded);
}

bool TFilterExpander::IsExpanded() const
{
    // Reads the explicit hidden flag, not isVisible(), so an unfolded group still counts as
    // expanded while the drawer around it is hidden.
    return !FContent->isHidden();
}

void TFilterExpander::SetExpanded(bool AValue)
{
    // Called both by code and by the header's toggled signal. setChecked emits that signal only
    // when the state changes, so the nested call finds it already set and the recursion ends
    // there.
    FHeader->setChecked(AValue);
    FHeader->setArrowType(AValue ? Qt::DownArrow : Qt::RightArrow);
    FContent->setVisible(AValue);
}

// --- TFrameFilter -----------------------------------------------------------------------------

TFrameFilter::TFrameFilter(QWidget *AOwner) : TFrameBase(AOwner)
{
    resize(350, 560);
    auto *client = new QVBoxLayout(LayoutClient());
    client->setContentsMargins(24, 24, 24, 24);
    client->setSpacing(0);

    auto *header = new QWidget(LayoutClient());
    header->setObjectName(QStringLiteral("lHeader"));
    header->setFixedHeight(32);
    auto *headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(0, 0, 0, 0);
    FLblTitle = new QLabel(TrFrameFilter("Filters"), header);
    FLblTitle->setObjectName(QStringLiteral("lblTitle"));
    QFont font = FLblTitle->font();
    font.setPixelSize(20);
    FLblTitle->setFont(font);
    FBtnClose = new QPushButton(header);
    FBtnClose->setObjectName(QStringLiteral("btnClose"));
    FBtnClose->setFixedSize(32, 32);
    FBtnClose->setIcon(QIcon(QPixmap::fromImage(
        qel::PathIconImage(QStringLiteral("PATH_CLOSE"), 16, QColor(0x65, 0x76, 0x7C)))));
    qel::SetStyleLookup(FBtnClose, QStringLiteral("button.close"));
    headerRow->addWidget(FLblTitle, 1);
    headerRow->addWidget(FBtnClose);
    client->addWidget(header);
    client->addSpacing(16);

    auto *content = new QWidget(LayoutClient());
    content->setObjectName(QStringLiteral("lContent"));
    FContentLayout = new QVBoxLayout(content);
    FContentLayout->setContentsMargins(0, 0, 0, 0);
    FContentLayout->setSpacing(16);
    FEdtFilter = new QLineEdit(content);
    FEdtFilter->setObjectName(QStringLiteral("edtFilter"));
    FEdtFilter->setPlaceholderText(TrFrameFilter("Filter"));
    FEdtFilter->setFixedHeight(40);
    FEdtFilter->setClearButtonEnabled(true);
    qel::SetStyleLookup(FEdtFilter, QStringLiteral("edit.search"));
    FContentLayout->addWidget(FEdtFilter);
    client->addWidget(content, 1);
    // Holds the search box at the top. A control that belongs right under the box has to be
    // inserted before this stretch; one appended to the layout lands below it.
    FContentLayout->addStretch(1);

    client->addSpacing(16);
    auto *footer = new QWidget(LayoutClient());
    footer->setObjectName(QStringLiteral("lFooter"));
    footer->setFixedHeight(32);
    auto *footerRow = new QHBoxLayout(footer);
    footerRow->setContentsMargins(0, 0, 0, 0);
    FBtnClear = NewButton(footer, QStringLiteral("btnClear"), TrFrameFilter("Clear"));
    FBtnApply = NewButton(footer, QStringLiteral("btnApply"), TrFrameFilter("Apply"),
                          QStringLiteral("button.green"));
    footerRow->addWidget(FBtnClear);
    footerRow->addStretch(1);
    footerRow->addWidget(FBtnApply);
    client->addWidget(footer);

    qel::SetDefaultButton(this, FBtnApply);
    connect(FBtnApply, &QPushButton::clicked, this, &TFrameFilter::ApplyClick);
    connect(FBtnClear, &QPushButton::clicked, this, &TFrameFilter::ClearClick);
    connect(FBtnClose, &QPushButton::clicked, this, &TFrameFilter::CloseClick);

    // With any other owner, or none, FMultiView stays null: the panel then follows no drawer, and
    // the buttons skip hiding one.
    if (auto *drawer = qobject_cast<TQelMultiView *>(AOwner)) {
        FMultiView = drawer;
        QWidget *master = drawer->MasterPanel();
        master->installEventFilter(this);
        auto *place = master->layout() ? master->layout() : new QVBoxLayout(master);
        place->setContentsMargins(0, 0, 0, 0);
        // Changing the parent hides a widget in Qt, so Show comes after the move.
        setParent(master);
        place->addWidget(this);
        Show();
    }
}

TFrameFilter::~TFrameFilter()
{
    // The master panel is reached through the multi-view, so it is left alone once the multi-view
    // is itself being destroyed.
    if (FMultiView && !qel::IsDestroying(FMultiView))
        FMultiView->MasterPanel()->removeEventFilter(this);
    FFilterCriteria = nullptr;
}

bool TFrameFilter::AcceptsCriteria(TShopifyFilterCriteria *ACriteria) const
{
    return ACriteria != nullptr;
}

void TFrameFilter::SetFilterCriteria(TShopifyFilterCriteria *AValue)
{
    AcceptsCriteria(AValue);
    if (AValue != FFilterCriteria)
        FFilterCriteria = AValue;
}

void TFrameFilter::ClearControls()
{
    FEdtFilter->clear();
}

bool TFrameFilter::eventFilter(QObject *AWatched, QEvent *AEvent)
{
    // The drawer's own destruction hides its panel; the multi-view is no longer one by then.
    if (FMultiView && !qel::IsDestroying(FMultiView) && AWatched == FMultiView->MasterPanel()) {
        if (AEvent->type() == QEvent::Show)
            DrawerShown();
        else if (AEvent->type() == QEvent::Hide)
            DrawerHidden();
    }
    // The show and hide events are only observed here; the base class decides whether they go on
    // to the panel.
    return TFrameBase::eventFilter(AWatched, AEvent);
}

// Turns on the master panel's drop shadow, leaving other graphics effects alone, then fills the
// controls. Without criteria the controls keep what they hold. The lists are loaded before the
// criteria are copied, so that a choice can be selected among items already there. FIsLoaded is
// not set here: LoadListsOnce is called at each showing until a derived class calls
// SetIsLoaded(true).
void TFrameFilter::DrawerShown()
{
    if (FMultiView)
        if (QGraphicsEffect *shadow = FMultiView->MasterPanel()->graphicsEffect())
            if (qobject_cast<QGraphicsDropShadowEffect *>(shadow))
                shadow->setEnabled(true);
    if (!FFilterCriteria)
        return;
    if (!FIsLoaded)
        LoadListsOnce();
    CriteriaToControls();
}

void TFrameFilter::DrawerHidden()
{
    if (FMultiView)
        if (QGraphicsEffect *shadow = FMultiView->MasterPanel()->graphicsEffect())
            if (qobject_cast<QGraphicsDropShadowEffect *>(shadow))
                shadow->setEnabled(false);
}

void TFrameFilter::ReportClick(const QPushButton *AButton) const
{
    const QString name = FilterClickName(AButton);
    if (name.isEmpty())
        return;
    // Having no tracker is a normal case and sends nothing. Exceptions derived from std::exception
    // are logged and end here, so the button's handler goes on to its real work.
    try {
        if (const auto tracker = AnalyticsTracker())
            tracker->SendClick(ClassName(), name);
    } catch (const std::exception &E) {
        // A usage report never stops the filter.
        Log::Exception(E, ClassName() + QStringLiteral(".ReportClick"));
    }
}

// Hiding the drawer comes first, so its panel is already on the way out when the receivers of the
// message start to refresh.
void TFrameFilter::SendApply()
{
    if (FMultiView)
        FMultiView->HideMaster();
    TMessageManager::DefaultManager().SendMessage(this, RefreshMessageClass());
}

void TFrameFilter::ApplyClick()
{
    ReportClick(FBtnApply);
    // The criteria must be written before the broadcast, or a receiver that reads them would still
    // find the old filter.
    ControlsToCriteria();
    SendApply();
}

void TFrameFilter::ClearClick()
{
    ReportClick(FBtnClear);
    // The base ClearControls empties only the search box; a derived class with more controls has
    // to override it to clear them as well, because the next step writes whatever the controls
    // then hold into the criteria.
    ClearControls();
    ControlsToCriteria();
    SendApply();
}

void TFrameFilter::CloseClick()
{
    // Neither the controls nor the criteria are touched. With criteria set, the next showing runs
    // CriteriaToControls again, which lets a derived class replace edits that were not applied.
    ReportClick(FBtnClose);
    if (FMultiView)
        FMultiView->HideMaster();
}
