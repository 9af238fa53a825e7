/*
 * Turns a small tag markup into plain text with format spans and link ranges, and paints it
 * through the label's own QTextLayout. ParseText hands the markup to ParseMarkup and stores the
 * stripped text and spans in FLayout and the links in FLinks; their positions all count in the
 * stripped text. Layout is lazy: Relayout marks FLayout as stale, and paintEvent lays it out for
 * the current width. Size hints and hit tests lay out copies, so they don't depend on a paint
 * having happened. Mouse events find a link with LinkAt, and a left click hands its HRef to the
 * handler.
 */
#include "Qel.FMX.Labels.h"

#include <cmath>

#include <QEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QTextLine>

#include "Qel.FMX.ClassRegistry.h"
#include "Qel.Nullable.h"

namespace {
enum class TTagKind
{
    Unknown,
    Bold,
    Italic,
    Underline,
    Font,
    Link
};

// An open start tag waiting on the stack for its end tag. Position is where its content starts in
// the stripped text. HasFormat and HasLink stay false for a tag that only has to pair up, such as
// an unknown one or a link without href.
struct TTag
{
    TTagKind Kind = TTagKind::Unknown;
    int Position = 0;
    QString HRef;
    bool HasLink = false;
    bool HasFormat = false;
    QTextCharFormat Format;
};

// The styles switched on at the current point of the scan, so that a nested tag can build a format
// that includes those around it.
struct TStyleSet
{
    bool Bold = false;
    bool Italic = false;
    bool Underline = false;
};

TTagKind KindOf(const QString &AName)
{
    if (AName == QLatin1String("b") || AName == QLatin1String("strong"))
        return TTagKind::Bold;
    if (AName == QLatin1String("i") || AName == QLatin1String("em"))
        return TTagKind::Italic;
    if (AName == QLatin1String("u"))
        return TTagKind::Underline;
    if (AName == QLatin1String("a"))
        return TTagKind::Link;
    if (AName == QLatin1String("font"))
        return TTagKind::Font;
    return TTagKind::Unknown;
}

bool IsNameChar(QChar AChar)
{
    return AChar.isLetterOrNumber() || AChar == QLatin1Char('_') || AChar == QLatin1Char('-');
}

bool IsBlank(QChar AChar)
{
    return AChar == QLatin1Char(' ') || AChar == QLatin1Char('\t') || AChar == QLatin1Char('\r') ||
           AChar == QLatin1Char('\n');
}

// Sets all three properties, the ones that are off too. Laid over an enclosing span, the format
// replaces that span's styles, so the caller must pass the whole set: for an italic tag inside a
// bold one, Bold has to be true or the inner text would lose its weight.
QTextCharFormat StyleFormat(const TStyleSet &AStyles)
{
    QTextCharFormat format;
    format.setFontWeight(AStyles.Bold ? QFont::Bold : QFont::Normal);
    format.setFontItalic(AStyles.Italic);
    format.setFontUnderline(AStyles.Underline);
    return format;
}

// "#RRGGBB", the hash sign read as the hexadecimal marker; the colour made opaque.
bool ReadColor(const QString &AValue, QColor &AColor)
{
    if (!AValue.startsWith(QLatin1Char('#')) || AValue.size() < 2)
        return false;
    bool ok = false;
    const uint value = AValue.mid(1).toUInt(&ok, 16);
    if (!ok)
        return false;
    // The mask keeps the low 24 bits, so #80FF0000 gives FF0000. A value above 32 bits has already
    // failed in toUInt.
    AColor = QColor::fromRgb(QRgb(0xFF000000u | (value & 0xFFFFFFu)));
    return true;
}

// The result of one parse: the text without tags, its spans (in the order they are laid on
// the text) and its links.
struct TParsed
{
    QString Text;
    QList<QTextLayout::FormatRange> Formats;
    std::vector<TCustomFormatLabel::TLink> Links;
};

// Cuts each complete tag out of s as it goes, so an index before the scan point is already an
// index into the final text. With bold tags around the "bc" of "abc", the start tag is found at 1
// and, once it is removed, the end tag at 3: a span from 1 of length 2. Malformed syntax ends the
// scan and leaves the rest as text, while tags that don't pair up raise EInvalidOpException.
TParsed ParseMarkup(const QString &AText, const QColor &ALinkColor,
                    const TCustomFormatLabel::TFontStyles &ALinkStyle)
{
    TParsed result;
    QString s = AText;
    std::vector<TTag> stack;
    QList<QTextLayout::FormatRange> closed; // in closing order
    TStyleSet current;
    int from = 0;
    while (true) {
        const int lt = int(s.indexOf(QLatin1Char('<'), from));
        if (lt < 0)
            break;
        const int len = int(s.size());
        int i = lt + 1;
        const bool isEnd = i < len && s.at(i) == QLatin1Char('/');
        if (isEnd)
            ++i;
        const int nameStart = i;
        while (i < len && IsNameChar(s.at(i)))
            ++i;
        if (i == nameStart)
            break; // "< " or "<>": the rest stays as it is
        const TTagKind kind = KindOf(s.mid(nameStart, i - nameStart).toLower());
        while (i < len && IsBlank(s.at(i)))
            ++i;
        QString href;
        bool hasHref = false;
        QString colorText;
        bool hasColor = false;
        bool wellFormed = true;
        while (!isEnd && i < len && s.at(i) != QLatin1Char('>')) {
            const int attrStart = i;
            while (i < len && IsNameChar(s.at(i)))
                ++i;
            const QString attr = s.mid(attrStart, i - attrStart).toLower();
            while (i < len && IsBlank(s.at(i)))
                ++i;
            // A self-closing tag ends here: its slash is no name character, so attr is empty and
            // the scan stops at that tag.
            if (attr.isEmpty() || i >= len || s.at(i) != QLatin1Char('=')) {
                wellFormed = false;
                break;
            }
            ++i;
            while (i < len && IsBlank(s.at(i)))
                ++i;
            if (i >= len || s.at(i) != QLatin1Char('"')) {
                wellFormed = false;
                break;
            }
            const int close = int(s.indexOf(QLatin1Char('"'), i + 1));
            if (close < 0) {
                wellFormed = false;
                break;
            }
            const QString value = s.mid(i + 1, close - i - 1);
            i = close + 1;
            while (i < len && IsBlank(s.at(i)))
                ++i;
            // Other attributes are read over and dropped; a repeated one keeps its last value.
            if (attr == QLatin1String("href"))
                href = value, hasHref = true;
            else if (attr == QLatin1String("color"))
                colorText = value, hasColor = true;
        }
        // Nothing has been removed for this tag yet, so it stays visible with all that follows.
        // Tags opened before it are still on the stack and raise the error after the loop.
        if (!wellFormed || i >= len || s.at(i) != QLatin1Char('>'))
            break;
        s.remove(lt, i - lt + 1);
        // The text behind the tag has moved to lt; going on from i would skip characters.
        from = lt;

        if (!isEnd) {
            TTag tag;
            tag.Kind = kind;
            tag.Position = lt;
            switch (kind) {
            case TTagKind::Bold:
            case TTagKind::Italic:
            case TTagKind::Underline:
                (kind == TTagKind::Bold     ? current.Bold
                 : kind == TTagKind::Italic ? current.Italic
                                            : current.Underline) = true;
                // Built after the flag is set, so the format holds this style and the enclosing
                // ones.
                tag.Format = StyleFormat(current);
                tag.HasFormat = true;
                break;
            case TTagKind::Font: {
                QColor color;
                if (hasColor && ReadColor(colorText, color)) {
                    // Only the colour: the styles of the enclosing spans stay.
                    tag.Format.setForeground(color);
                    tag.HasFormat = true;
                }
                break;
            }
            case TTagKind::Link:
                if (hasHref) {
                    // A copy, so the link style goes into this span's format without entering
                    // current.
                    TStyleSet styles = current;
                    styles.Bold = styles.Bold || ALinkStyle.Bold;
                    styles.Italic = styles.Italic || ALinkStyle.Italic;
                    styles.Underline = styles.Underline || ALinkStyle.Underline;
                    tag.Format = StyleFormat(styles);
                    tag.Format.setForeground(ALinkColor);
                    tag.HasFormat = true;
                    tag.HasLink = true;
                    tag.HRef = href;
                }
                break;
            case TTagKind::Unknown:
                break;
            }
            // Pushed whatever its kind, because an end tag pops one entry without asking whether
            // it had an effect.
            stack.push_back(tag);
            continue;
        }

        if (stack.empty())
            throw EInvalidOpException(QStringLiteral("HTML end tag without start tag"));
        const TTag start = stack.back();
        stack.pop_back();
        if (start.Kind != kind)
            throw EInvalidOpException(QStringLiteral("HTML end tag doesn't match start tag"));
        // An empty span is dropped. An empty link is still listed in Links, but LinkAt can't hit
        // it because its start equals its end.
        if (start.HasFormat && lt > start.Position)
            closed.append({start.Position, lt - start.Position, start.Format});
        if (kind == TTagKind::Bold)
            current.Bold = false;
        else if (kind == TTagKind::Italic)
            current.Italic = false;
        else if (kind == TTagKind::Underline)
            current.Underline = false;
        else if (kind == TTagKind::Link && start.HasLink)
            result.Links.push_back({start.HRef, start.Position, lt});
    }
    if (!stack.empty())
        throw EInvalidOpException(QStringLiteral("HTML start tag without end tag"));
    result.Text = s;
    // The span closed last first: an enclosing span lies under the spans inside it.
    for (auto it = closed.crbegin(); it != closed.crend(); ++it)
        result.Formats.append(*it);
    return result;
}
} // namespace

// Starts without a click handler, so the mouse passes through the label until SetOnLinkClick turns
// it on.
TCustomFormatLabel::TCustomFormatLabel(QWidget *AParent) : QLabel(AParent)
{
    setAlignment(Qt::AlignLeading | Qt::AlignVCenter);
    setAttribute(Qt::WA_TransparentForMouseEvents, true);
}

TCustomFormatLabel::~TCustomFormatLabel() = default;

// If ParseText throws, FText already holds the new value and the label shows it raw, without
// links.
void TCustomFormatLabel::SetText(const QString &AValue)
{
    FText = AValue;
    FPlain = false;
    ParseText();
}

// FPlain keeps later changes of link colour or style from reading this text as markup.
void TCustomFormatLabel::SetPlainText(const QString &AValue)
{
    FText = AValue;
    FPlain = true;
    FLinks.clear();
    FSelectedLink.clear();
    ShowRaw(AValue);
}

// The colour is written into the link formats during the parse, so a change needs a new parse.
// While faulty markup is set, that parse raises again from here.
void TCustomFormatLabel::SetLinkColor(const QColor &AValue)
{
    if (FLinkColor == AValue)
        return;
    FLinkColor = AValue;
    if (!FPlain)
        ParseText();
    update();
}

void TCustomFormatLabel::SetLinkStyle(const TFontStyles &AValue)
{
    FLinkStyle = AValue;
    if (!FPlain)
        ParseText();
    update();
}

void TCustomFormatLabel::SetOnLinkClick(TFormatLabelLinkClickEvent AValue)
{
    FOnLinkClick = std::move(AValue);
    const bool active = bool(FOnLinkClick);
    setAttribute(Qt::WA_TransparentForMouseEvents, !active);
    // Without tracking, moves arrive only while a button is held, and the cursor would not change
    // over a link.
    setMouseTracking(active);
    if (!active)
        unsetCursor();
}

void TCustomFormatLabel::ShowRaw(const QString &AText)
{
    FLayout.clearFormats();
    FLayout.setText(AText);
    Relayout();
}

// ParseMarkup may throw, so the raw text goes in first and the parsed result is stored only after
// it returns.
void TCustomFormatLabel::ParseText()
{
    FLinks.clear();
    FSelectedLink.clear();
    // Should the markup be faulty, the text shows as it was given.
    ShowRaw(FText);
    TParsed parsed = ParseMarkup(FText, FLinkColor, FLinkStyle);
    FLayout.setText(parsed.Text);
    FLayout.setFormats(parsed.Formats);
    FLinks = std::move(parsed.Links);
    Relayout();
}

// Wrapping needs both wordWrap and a width that isn't negative. Without a limit each line gets
// 1048576 units, so centred or right-aligned lines sit far out and only naturalTextWidth and the
// heights are of use to the caller.
qreal TCustomFormatLabel::DoLayout(QTextLayout &ALayout, qreal AWidth) const
{
    ALayout.setFont(font());
    QTextOption option;
    option.setWrapMode(wordWrap() && AWidth >= 0 ? QTextOption::WordWrap : QTextOption::NoWrap);
    option.setAlignment(alignment() & Qt::AlignHorizontal_Mask);
    ALayout.setTextOption(option);
    const qreal width = AWidth >= 0 ? AWidth : qreal(1 << 20);
    qreal height = 0;
    ALayout.beginLayout();
    while (true) {
        QTextLine line = ALayout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(width);
        // Lines are stacked at the sum of the heights before them; LinkAt relies on these
        // positions.
        line.setPosition(QPointF(0, height));
        height += line.height();
    }
    ALayout.endLayout();
    return height;
}

void TCustomFormatLabel::Relayout()
{
    // Marks FLayout as stale, since paintEvent compares this value with the width of the text
    // rectangle. The geometry is updated too, because the size hints depend on the same text and
    // font.
    FLayoutWidth = -2;
    updateGeometry();
    update();
}

// ALayout must be laid out already, as its line heights are summed. A text 16 high in a rectangle
// 40 high starts 12 below the top when centred; one 30 high in 20 starts 5 above it.
qreal TCustomFormatLabel::TextTop(const QTextLayout &ALayout, const QRectF &ARect) const
{
    qreal height = 0;
    for (int i = 0; i < ALayout.lineCount(); ++i)
        height += ALayout.lineAt(i).height();
    if (alignment() & Qt::AlignVCenter)
        return ARect.top() + (ARect.height() - height) / 2;
    if (alignment() & Qt::AlignBottom)
        return ARect.top() + ARect.height() - height;
    return ARect.top();
}

QRectF TCustomFormatLabel::TextRect() const
{
    return QRectF(contentsRect()).adjusted(margin(), margin(), -margin(), -margin());
}

// Measures a copy without a width limit, which leaves the lines of FLayout as they are. Fractions
// round up, and the height is at least that of the font, so an empty label doesn't collapse.
QSize TCustomFormatLabel::sizeHint() const
{
    QTextLayout layout(FLayout.text(), font());
    layout.setFormats(FLayout.formats());
    const qreal height = DoLayout(layout, -1);
    qreal width = 0;
    for (int i = 0; i < layout.lineCount(); ++i)
        width = std::max(width, layout.lineAt(i).naturalTextWidth());
    const QMargins m = contentsMargins();
    return QSize(int(std::ceil(width)) + m.left() + m.right() + 2 * margin(),
                 int(std::ceil(std::max(height, qreal(fontMetrics().height())))) + m.top() +
                     m.bottom() + 2 * margin());
}

// With wrapping the width may shrink to 0, and the height is the one needed at the current width.
QSize TCustomFormatLabel::minimumSizeHint() const
{
    if (!wordWrap())
        return sizeHint();
    return QSize(0, heightForWidth(width()));
}

bool TCustomFormatLabel::hasHeightForWidth() const
{
    return wordWrap();
}

int TCustomFormatLabel::heightForWidth(int AWidth) const
{
    if (!wordWrap())
        return sizeHint().height();
    const QMargins m = contentsMargins();
    QTextLayout layout(FLayout.text(), font());
    layout.setFormats(FLayout.formats());
    // AWidth includes the margins, so they come off before the layout. The result is held at 0 or
    // more because DoLayout takes a negative width as no limit.
    const qreal height =
        DoLayout(layout, std::max(0, AWidth - m.left() - m.right() - 2 * margin()));
    return int(std::ceil(std::max(height, qreal(fontMetrics().height())))) + m.top() + m.bottom() +
           2 * margin();
}

void TCustomFormatLabel::paintEvent(QPaintEvent *)
{
    const QRectF rect = TextRect();
    // Repaints at an unchanged width reuse the lines.
    if (FLayoutWidth != rect.width()) {
        DoLayout(FLayout, rect.width());
        FLayoutWidth = rect.width();
    }
    const qreal top = TextTop(FLayout, rect);
    QPainter painter(this);
    // This pen colours text without a foreground of its own; the spans of links and font colours
    // override it.
    painter.setPen(
        palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, foregroundRole()));
    FLayout.draw(&painter, QPointF(rect.left(), top));
}

// Lays out a copy because FLayout may be stale until the next paint. The result points into FLinks
// and holds only until the text is set or parsed again.
const TCustomFormatLabel::TLink *TCustomFormatLabel::LinkAt(const QPoint &APoint) const
{
    if (FLinks.empty() || !FOnLinkClick)
        return nullptr;
    QTextLayout layout(FLayout.text(), font());
    layout.setFormats(FLayout.formats());
    const QRectF rect = TextRect();
    DoLayout(layout, rect.width());
    const qreal top = TextTop(layout, rect);
    const qreal x = std::max(qreal(0), APoint.x() - rect.left());
    const qreal y = APoint.y() - top;
    for (int i = 0; i < layout.lineCount(); ++i) {
        const QTextLine line = layout.lineAt(i);
        // A half-open range: a point on the border of two lines belongs to the lower one.
        if (y < line.y() || y >= line.y() + line.height())
            continue;
        if (x > line.x() + line.naturalTextWidth())
            return nullptr;
        const int position = line.xToCursor(x, QTextLine::CursorOnCharacter);
        // Inner links close, and so are listed, before the outer ones, which makes the first match
        // the innermost.
        for (const TLink &link : FLinks)
            if (position >= link.StartPos && position < link.EndPos)
                return &link;
        return nullptr;
    }
    return nullptr;
}

void TCustomFormatLabel::mouseMoveEvent(QMouseEvent *AEvent)
{
    const TLink *link = LinkAt(AEvent->position().toPoint());
    FSelectedLink = link ? link->HRef : QString();
    if (link)
        setCursor(Qt::PointingHandCursor);
    else
        unsetCursor();
    QLabel::mouseMoveEvent(AEvent);
}

void TCustomFormatLabel::mousePressEvent(QMouseEvent *AEvent)
{
    const TLink *link = LinkAt(AEvent->position().toPoint());
    FSelectedLink = link ? link->HRef : QString();
    QLabel::mousePressEvent(AEvent);
}

// The point of release alone decides the click. The label must outlive the handler call, since the
// base class gets the event after it.
void TCustomFormatLabel::mouseReleaseEvent(QMouseEvent *AEvent)
{
    const TLink *link = LinkAt(AEvent->position().toPoint());
    if (link && AEvent->button() == Qt::LeftButton && FOnLinkClick) {
        const QString href = link->HRef; // the handler may change the text
        FOnLinkClick(this, href);
    }
    QLabel::mouseReleaseEvent(AEvent);
}

void TCustomFormatLabel::changeEvent(QEvent *AEvent)
{
    QLabel::changeEvent(AEvent);
    if (AEvent->type() == QEvent::FontChange || AEvent->type() == QEvent::StyleChange)
        Relayout();
}

void TCustomFormatLabel::resizeEvent(QResizeEvent *AEvent)
{
    QLabel::resizeEvent(AEvent);
    // Only the lines need renewing; Relayout would also ask for new geometry in the middle of a
    // resize.
    FLayoutWidth = -2;
}

TInfoHint::TInfoHint(QWidget *AParent) : TCustomFormatLabel(AParent)
{
    // Runs after the base constructor and so replaces its vertical centring.
    setAlignment(Qt::AlignLeading | Qt::AlignTop);
}

namespace qel {
void RegisterLabelClasses()
{
    TClassRegistry &registry = TClassRegistry::Instance();
    registry.Register<TCustomFormatLabel>(QStringLiteral("TCustomFormatLabel"));
    registry.Register<TFormatLabel>(QStringLiteral("TFormatLabel"));
    registry.Register<TInfoHint>(QStringLiteral("TInfoHint"));
}
} // namespace qel
