/*
 * Shows a list of strings as removable chips that wrap over lines, above a line edit where new
 * ones are typed. TCustomTokenEdit owns the chips in FTokens, and their order there is both the
 * list order and the layout order. TTokenStrings holds no strings: it forwards to the edit and
 * brackets its structural changes in updates. Adding, inserting, removing, exchanging or clearing
 * tokens ends in ContentChanged, which lays out and notifies at once, or sets FPendingChange until
 * the outermost EndUpdate. FUserChange, set just before a typed or clicked change, tells DoChanged
 * to involve the edit link as well.
 */
#include "Qel.FMX.TokenEdit.h"

#include <algorithm>

#include <QApplication>
#include <QFocusEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>
#include <QTextDocument>
#include <QToolButton>

#include "Qel.FMX.ClassRegistry.h"

namespace {
constexpr int MinLineHeight = 20;

// Rounds the sum of both margins once, so 1.4 and 1.4 give 3, not 2.
int HorzMargins(const QWidget *AControl)
{
    const QMarginsF m = qel::ControlMargins(AControl);
    return qRound(m.left() + m.right());
}
} // namespace

// --- TTokenEditItem ---------------------------------------------------------------------------

TTokenEditItem::TTokenEditItem(QWidget *AParent) : QWidget(AParent)
{
    qel::SetStyleLookup(this, QStringLiteral("TokenEditItemStyle"));
    // Qt holds back the resize event of a widget that has not been shown, so resizeEvent runs only
    // after the children below exist.
    resize(70, 28);
    FBackground = new QWidget(this);
    FBackground->setObjectName(QStringLiteral("background"));
    FBackground->setAttribute(Qt::WA_StyledBackground);
    FBackground->setContentsMargins(6, 0, 2, 0);
    FLabel = new QLabel(FBackground);
    FLabel->setObjectName(QStringLiteral("text"));
    FLabel->setTextFormat(Qt::PlainText);
    FLabel->setWordWrap(false);
    FLabel->setAlignment(Qt::AlignLeading | Qt::AlignVCenter);
    // Mouse events over the text go to the widgets behind it instead of ending at the label.
    FLabel->setAttribute(Qt::WA_TransparentForMouseEvents);
    FButtons = new QWidget(FBackground);
    FButtons->setObjectName(QStringLiteral("lButtons"));
    // Room for the cross of its font size.
    FButtons->resize(20, 20);
    FRemove = new QToolButton(FButtons);
    FRemove->setObjectName(QStringLiteral("btnRemove"));
    FRemove->setText(QStringLiteral("\u00D7"));
    FRemove->setFocusPolicy(Qt::NoFocus);
    FRemove->setAutoRaise(true);
    FRemove->resize(20, 20);
    connect(FRemove, &QToolButton::clicked, this, [this] { emit RemoveClicked(this); });
}

TTokenEditItem::~TTokenEditItem()
{
    qel::MarkDestroying(this);
}

void TTokenEditItem::SetText(const QString &AText)
{
    FText = AText;
    FLabel->setText(AText);
    // A tool tip takes markup when the text looks like it: the tag is shown as it is.
    FLabel->setToolTip(Qt::convertFromPlainText(AText, Qt::WhiteSpaceNormal));
}

// Adds up what resizeEvent later takes away again. With no margins, a 50 wide text needs 50 + 6 +
// 2 padding + 20 for the buttons = 78. AMaxWidth caps the text alone: a 300 wide text with a limit
// of 200 gives 228, and LayoutTokens then cuts the chip to the line width.
int TTokenEditItem::NeededWidth(int AMaxWidth) const
{
    if (AMaxWidth <= 0)
        return width();
    const QMargins padding = FBackground->contentsMargins();
    // The label's own measure: a glyph may reach past the text's advance.
    const int textWidth = std::min(FLabel->sizeHint().width(), AMaxWidth);
    return textWidth + HorzMargins(FBackground) + padding.left() + padding.right() +
           FButtons->width() + HorzMargins(FButtons);
}

void TTokenEditItem::resizeEvent(QResizeEvent *AEvent)
{
    QWidget::resizeEvent(AEvent);
    const QMarginsF m = qel::ControlMargins(FBackground);
    FBackground->setGeometry(
        QRectF(QPointF(m.left(), m.top()),
               QSizeF(width() - m.left() - m.right(), height() - m.top() - m.bottom()))
            .toRect());
    const QMargins padding = FBackground->contentsMargins();
    const QMarginsF bm = qel::ControlMargins(FButtons);
    // Places from right to left: the buttons keep their size at the right edge and the label gets
    // what is left. In a 78 wide chip without margins the buttons start at 78 - 2 - 20 = 56, and
    // the label runs from 6 for 50. A chip that is too narrow gives the label width 0 rather than
    // a negative one.
    const int buttonsX =
        FBackground->width() - padding.right() - qRound(bm.right()) - FButtons->width();
    FButtons->move(buttonsX, (FBackground->height() - FButtons->height()) / 2);
    FLabel->setGeometry(padding.left(), 0,
                        std::max(0, buttonsX - qRound(bm.left()) - padding.left()),
                        FBackground->height());
}

// --- TTokenStrings ----------------------------------------------------------------------------

int TTokenStrings::Count() const
{
    return FEdit->Count();
}

// An index out of range gives a null string, since ItemByIndex checks the bounds for all the
// accessors here.
QString TTokenStrings::Get(int AIndex) const
{
    TTokenEditItem *item = FEdit->ItemByIndex(AIndex);
    return item ? item->Text() : QString();
}

void TTokenStrings::Put(int AIndex, const QString &AValue)
{
    if (TTokenEditItem *item = FEdit->ItemByIndex(AIndex)) {
        item->SetText(AValue);
        Changed();
    }
}

QObject *TTokenStrings::GetObject(int AIndex) const
{
    TTokenEditItem *item = FEdit->ItemByIndex(AIndex);
    return item ? item->TagObject() : nullptr;
}

void TTokenStrings::PutObject(int AIndex, QObject *AObject)
{
    if (TTokenEditItem *item = FEdit->ItemByIndex(AIndex))
        item->SetTagObject(AObject);
}

int TTokenStrings::Add(const QString &AValue)
{
    // Has to come before the insertion: AddToken refuses a duplicate, and Count() - 1 below is the
    // new token's index only if one was really appended.
    const int existing = IndexOf(AValue);
    if (existing >= 0)
        return existing;
    BeginUpdate();
    FEdit->AddToken(AValue);
    Changed();
    EndUpdate();
    return Count() - 1;
}

void TTokenStrings::Insert(int AIndex, const QString &AValue)
{
    BeginUpdate();
    FEdit->InsertToken(AIndex, AValue);
    Changed();
    EndUpdate();
}

void TTokenStrings::Delete(int AIndex)
{
    BeginUpdate();
    FEdit->RemoveToken(AIndex);
    Changed();
    EndUpdate();
}

void TTokenStrings::Exchange(int AIndex1, int AIndex2)
{
    BeginUpdate();
    FEdit->ExchangeTokens(AIndex1, AIndex2);
    Changed();
    EndUpdate();
}

int TTokenStrings::IndexOf(const QString &AValue) const
{
    return FEdit->IndexOfToken(AValue);
}

void TTokenStrings::Clear()
{
    BeginUpdate();
    FEdit->Clear();
    Changed();
    EndUpdate();
}

// One update spans the clearing and the adding, so the edit lays out and notifies once, not per
// token. The updates inside Add only nest in this one. Adding through Add drops repeats: "a", "A",
// "b" leaves "a" and "b".
void TTokenStrings::Assign(const QStringList &AList)
{
    BeginUpdate();
    FEdit->Clear();
    for (const QString &s : AList)
        Add(s);
    Changed();
    EndUpdate();
}

QStringList TTokenStrings::ToStringList() const
{
    QStringList list;
    for (int i = 0; i < Count(); ++i)
        list << Get(i);
    return list;
}

// Only the outermost call opens an update on the edit, so however deep the list's updates nest,
// they count as one there.
void TTokenStrings::BeginUpdate()
{
    if (FUpdateCount++ == 0)
        FEdit->BeginUpdate();
}

void TTokenStrings::EndUpdate()
{
    // An unmatched call is ignored; otherwise the counter would go below zero and later updates
    // would never close properly.
    if (FUpdateCount == 0)
        return;
    if (--FUpdateCount == 0) {
        const bool changed = FTextChanged;
        FTextChanged = false;
        // Without a change noted by this list, the edit's pending flag is dropped, so its
        // EndUpdate neither lays out nor notifies.
        if (!changed)
            FEdit->FPendingChange = false;
        FEdit->EndUpdate();
    }
}

// Only a note for EndUpdate. The edit must have set FPendingChange too before anything is
// announced, so deleting at an invalid index or clearing an empty list stays silent.
void TTokenStrings::Changed()
{
    FTextChanged = true;
}

// --- layout -----------------------------------------------------------------------------------

namespace qel {
// Fills lines from left to right and returns one rectangle per token, in the order given, which
// Realign relies on. It touches no widget, so it can be reasoned about from numbers alone.
TTokenLayout LayoutTokens(const std::vector<TTokenBox> &ATokens, int AWidth, int AItemHeight,
                          int AHorizontalGap, int AVerticalGap)
{
    TTokenLayout result;
    int lineHeight = 0;
    // All lines share one height, taken from the first token's margins; the margins of later
    // tokens do not change it.
    if (!ATokens.empty())
        lineHeight = AItemHeight + ATokens.front().Margins.top() + ATokens.front().Margins.bottom();
    lineHeight = std::max(lineHeight, MinLineHeight);
    result.LineHeight = lineHeight;
    int x = 0;
    int y = 0;
    for (const TTokenBox &token : ATokens) {
        const int w = std::min(token.Width + token.Margins.left() + token.Margins.right(), AWidth);
        // Example without margins: width 200, height 28, gaps 4, tokens 90, 90 and 60 wide. The
        // second starts at 94 and ends at 184; the third would run from 188 to 248, so it wraps to
        // x = 0, y = 28 + 4 = 32. The content is then 32 + 28 = 60 high.
        if (x + w > AWidth && x > 0) {
            x = 0;
            y += lineHeight + AHorizontalGap;
        }
        result.Rects.emplace_back(x + token.Margins.left(), y + token.Margins.top(), w, lineHeight);
        x += w + AVerticalGap;
    }
    result.ContentHeight = ATokens.empty() ? 0 : y + lineHeight;
    return result;
}
} // namespace qel

// --- TCustomTokenEdit -------------------------------------------------------------------------

TCustomTokenEdit::TCustomTokenEdit(QWidget *AParent) : QScrollArea(AParent)
{
    qel::SetStyleLookup(this, QStringLiteral("TokenEditstyle"));
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Realign sets the content's size itself; a resizable widget would be sized by the scroll area
    // instead.
    setWidgetResizable(false);
    setFrameShape(QFrame::NoFrame);
    FContent = new TTokenEditContent;
    FContent->setObjectName(QStringLiteral("content"));
    setWidget(FContent);
    // A child of the scroll area, not of the content, so it stays in place while the chips scroll.
    FEdit = new QLineEdit(this);
    FEdit->setObjectName(QStringLiteral("Edit"));
    FEdit->installEventFilter(this);
    connect(FEdit, &QLineEdit::returnPressed, this, &TCustomTokenEdit::TokenEntered);
    resize(200, 120);
    PlaceEdit();
}

TCustomTokenEdit::~TCustomTokenEdit()
{
    qel::MarkDestroying(this);
    // With the link and the handler cleared, DoChanged and eventFilter have nothing left to call
    // during destruction.
    FEditLink = nullptr;
    FOnChange = nullptr;
}

QString TCustomTokenEdit::Text() const
{
    return FItems.ToStringList().join(QLatin1Char(','));
}

void TCustomTokenEdit::SetText(const QString &AValue)
{
    // Assigning the same text keeps the chips, with their tag objects, and fires no OnChange.
    if (AValue == Text())
        return;
    // Empty parts stay tokens of their own (strict delimiter), as far as they are unique.
    FItems.Assign(AValue.isEmpty() ? QStringList() : AValue.split(QLatin1Char(',')));
}

void TCustomTokenEdit::SetData(const QVariant &AValue)
{
    const QString text = AValue.isNull() ? QString() : AValue.toString();
    // Clears directly because a single empty token also reads as an empty Text; SetText would see
    // no difference and leave that chip in place.
    if (text.isEmpty())
        FItems.Clear();
    else
        SetText(text);
}

void TCustomTokenEdit::SetItemHeight(int AValue)
{
    FItemHeight = std::max(AValue, MinLineHeight);
    Realign();
}

void TCustomTokenEdit::SetHorizontalGap(int AValue)
{
    FHorizontalGap = AValue;
    Realign();
}

void TCustomTokenEdit::SetVerticalGap(int AValue)
{
    FVerticalGap = AValue;
    Realign();
}

QString TCustomTokenEdit::TextPrompt() const
{
    return FEdit->placeholderText();
}

void TCustomTokenEdit::SetTextPrompt(const QString &AValue)
{
    FEdit->setPlaceholderText(AValue);
}

// Covers the chips that exist now; NewItem applies the same state to later ones. Only the paths
// from the keyboard and the remove button check FReadOnly, so AddToken, RemoveToken and the like
// work regardless.
void TCustomTokenEdit::SetReadOnly(bool AValue)
{
    FReadOnly = AValue;
    FEdit->setReadOnly(AValue);
    for (TTokenEditItem *item : FTokens)
        item->RemoveButton()->setEnabled(!AValue);
}

// The link's state is read once, here. Detaching with nullptr leaves ReadOnly as it was.
void TCustomTokenEdit::SetEditLink(qel::IControlEditLink *ALink)
{
    FEditLink = ALink;
    if (FEditLink)
        SetReadOnly(FEditLink->ReadOnly());
}

// Makes a chip but does not list it: the caller must put it into FTokens, or Realign will never
// place it. The content widget is its parent and so its owner.
TTokenEditItem *TCustomTokenEdit::NewItem(const QString &ATitle)
{
    auto *item = new TTokenEditItem(FContent);
    item->SetText(ATitle);
    item->RemoveButton()->setEnabled(!FReadOnly);
    connect(item, &TTokenEditItem::RemoveClicked, this, &TCustomTokenEdit::RemoveClicked);
    // A child created under a parent that is already visible stays hidden until it is shown
    // explicitly.
    item->show();
    return item;
}

TTokenEditItem *TCustomTokenEdit::AddToken(const QString &ATitle)
{
    if (IndexOfToken(ATitle) >= 0)
        return nullptr;
    TTokenEditItem *item = NewItem(ATitle);
    FTokens.push_back(item);
    ContentChanged();
    return item;
}

// Unlike AddToken, this does not look for an equal token. The index is clamped: -1 inserts at the
// front, and anything past the end appends.
TTokenEditItem *TCustomTokenEdit::InsertToken(int AIndex, const QString &ATitle)
{
    TTokenEditItem *item = NewItem(ATitle);
    AIndex = std::clamp(AIndex, 0, Count());
    FTokens.insert(FTokens.begin() + AIndex, item);
    ContentChanged();
    return item;
}

void TCustomTokenEdit::RemoveToken(int AIndex)
{
    if (AIndex < 0 || AIndex >= Count())
        return;
    TTokenEditItem *item = FTokens[AIndex];
    FTokens.erase(FTokens.begin() + AIndex);
    item->hide();
    // Deletion waits for the event loop because this may run inside the chip's own RemoveClicked
    // signal; deleting it at once would destroy the sender during its call. Hiding it makes it
    // vanish immediately.
    item->deleteLater();
    ContentChanged();
}

void TCustomTokenEdit::ExchangeTokens(int AIndex1, int AIndex2)
{
    if (AIndex1 < 0 || AIndex2 < 0 || AIndex1 >= Count() || AIndex2 >= Count())
        return;
    std::swap(FTokens[AIndex1], FTokens[AIndex2]);
    ContentChanged();
}

void TCustomTokenEdit::Clear()
{
    // Clearing an empty edit is no change, so no OnChange follows.
    if (FTokens.empty())
        return;
    BeginUpdate();
    for (TTokenEditItem *item : FTokens) {
        item->hide();
        item->deleteLater();
    }
    FTokens.clear();
    ContentChanged();
    EndUpdate();
}

TTokenEditItem *TCustomTokenEdit::ItemByIndex(int AIndex) const
{
    if (AIndex < 0 || AIndex >= Count())
        return nullptr;
    return FTokens[AIndex];
}

// A linear search for the first match; "Red" and "red" count as the same token.
int TCustomTokenEdit::IndexOfToken(const QString &ATitle) const
{
    for (int i = 0; i < Count(); ++i)
        if (FTokens[i]->Text().compare(ATitle, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

void TCustomTokenEdit::BeginUpdate()
{
    ++FUpdateCount;
}

void TCustomTokenEdit::EndUpdate()
{
    if (FUpdateCount == 0 || --FUpdateCount > 0)
        return;
    if (FPendingChange) {
        // Reset before the calls below, so that a handler which opens its own update starts with a
        // clean flag.
        FPendingChange = false;
        Realign();
        DoChanged();
    }
}

void TCustomTokenEdit::ContentChanged()
{
    if (IsUpdating()) {
        FPendingChange = true;
        return;
    }
    Realign();
    DoChanged();
}

// Runs after the tokens have changed and been laid out, so handlers see the new state. For a
// user's change the link comes first, then UserChanged, then the record is updated; OnChange fires
// last, and for changes by code as well.
void TCustomTokenEdit::DoChanged()
{
    if (FUserChange) {
        // Cleared before anything is called, so a change that a handler makes in turn counts as
        // one made by code.
        FUserChange = false;
        if (FEditLink && FEditLink->Edit())
            FEditLink->Modified();
        emit UserChanged();
        // Tested again because a UserChanged handler may have detached the link.
        if (FEditLink)
            FEditLink->UpdateRecord();
    }
    if (FOnChange)
        FOnChange(this);
}

void TCustomTokenEdit::Realign()
{
    if (IsUpdating())
        return;
    // The viewport's width leaves out a visible vertical scroll bar, so chips do not run beneath
    // it.
    const int width = viewport()->width();
    std::vector<TTokenBox> boxes;
    boxes.reserve(FTokens.size());
    for (TTokenEditItem *item : FTokens) {
        const QMarginsF m = qel::ControlMargins(item);
        boxes.push_back(
            {item->NeededWidth(width),
             QMargins(qRound(m.left()), qRound(m.top()), qRound(m.right()), qRound(m.bottom()))});
    }
    const TTokenLayout layout =
        qel::LayoutTokens(boxes, width, FItemHeight, FHorizontalGap, FVerticalGap);
    for (size_t i = 0; i < FTokens.size(); ++i)
        FTokens[i]->setGeometry(layout.Rects[i]);
    FContent->resize(width, layout.ContentHeight);
}

void TCustomTokenEdit::TokenEntered()
{
    // Length and uniqueness are judged after trimming, so with the default minimum of 1 an entry
    // of blanks is refused with a beep. The edit is emptied even when the entry is refused.
    const QString title = FEdit->text().trimmed();
    FEdit->clear();
    if (FReadOnly)
        return;
    if (title.length() >= FMinTokenLength && IndexOfToken(title) < 0) {
        // Set only once AddToken is certain to succeed. If it returned early on a duplicate, the
        // flag would stay set and the next change by code would pass for the user's.
        FUserChange = true;
        AddToken(title);
        return;
    }
    QApplication::beep();
}

void TCustomTokenEdit::RemoveClicked(TTokenEditItem *AItem)
{
    if (FReadOnly)
        return;
    // Finds the position at the time of the click, since insertions, removals and exchanges shift
    // indexes. A chip no longer listed is ignored before FUserChange is set.
    const auto it = std::find(FTokens.begin(), FTokens.end(), AItem);
    if (it == FTokens.end())
        return;
    FUserChange = true;
    RemoveToken(static_cast<int>(it - FTokens.begin()));
}

// Reserves a strip as high as the inner edit below the viewport and puts the edit there, so it
// covers no chips. A control 120 high with an edit of 24 leaves 96 for the viewport, less any
// frame.
void TCustomTokenEdit::PlaceEdit()
{
    const int editHeight = FEdit->sizeHint().height();
    setViewportMargins(0, 0, 0, editHeight);
    FEdit->setGeometry(0, height() - editHeight, width(), editHeight);
}

void TCustomTokenEdit::resizeEvent(QResizeEvent *AEvent)
{
    QScrollArea::resizeEvent(AEvent);
    // The edit goes first because it decides how much room the viewport has, and Realign measures
    // the viewport.
    PlaceEdit();
    Realign();
}

bool TCustomTokenEdit::eventFilter(QObject *AWatched, QEvent *AEvent)
{
    // Leaving the inner edit leaves the token edit: the link takes its record.
    if (AWatched == FEdit && AEvent->type() == QEvent::FocusOut && FEditLink)
        FEditLink->UpdateRecord();
    return QScrollArea::eventFilter(AWatched, AEvent);
}

namespace qel {
void RegisterTokenEditClasses()
{
    TClassRegistry &registry = TClassRegistry::Instance();
    registry.Register<TTokenEdit>(QStringLiteral("TTokenEdit"));
    registry.Register<TTokenEditItem>(QStringLiteral("TTokenEditItem"));
}
} // namespace qel
