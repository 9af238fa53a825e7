/*
 * Compares the style names found in the program's C++ sources with the rules of its style sheet,
 * in both directions. ProgramSources loads the files, TStyleNameScan collects the names with the
 * place of each, and the tests hold them against the sheet and the list of names that need no
 * rule. The scan first looks through all files for functions that take a style and only then at
 * the calls, since a call can stand in a file read before the declaration. It works with text
 * patterns and does not parse the language.
 */
#include <map>
#include <set>

#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QStringList>

#include <gtest/gtest.h>

#include "LayoutCheck.h"

// Every style name the program sets, found in its sources: the last argument of SetStyleLookup
// and of setProperty("styleLookup", ...), every argument given for a parameter named for a
// style (AStyle, AStyleLookup, AHotTrackStyle, ...) and its default, and what a variable or a
// function named for a style holds or returns.
namespace {
struct TSource
{
    QString Path;
    QString Text;
};

// The text with its comments blanked; string literals stay.
QString WithoutComments(const QString &AText)
{
    // Characters are overwritten one for one, so offsets and line breaks stay where they were and
    // Place can count the lines of the file: "a // b" becomes a and five blanks.
    QString out = AText;
    enum
    {
        Code,
        Line,
        Block,
        String,
        Char
    } state = Code;
    for (qsizetype i = 0; i < out.size(); ++i) {
        const QChar c = out.at(i);
        const QChar next = i + 1 < out.size() ? out.at(i + 1) : QChar();
        switch (state) {
        case Code:
            if (c == QLatin1Char('/') && next == QLatin1Char('/'))
                state = Line;
            else if (c == QLatin1Char('/') && next == QLatin1Char('*'))
                state = Block;
            else if (c == QLatin1Char('"'))
                state = String;
            else if (c == QLatin1Char('\''))
                state = Char;
            break;
        case Line:
            if (c == QLatin1Char('\n'))
                state = Code;
            break;
        case Block:
            if (c == QLatin1Char('*') && next == QLatin1Char('/')) {
                out[i] = out[i + 1] = QLatin1Char(' ');
                ++i;
                state = Code;
            }
            break;
        case String:
        case Char:
            // A backslash takes the next character with it, so an escaped quote does not end the
            // literal. The continue below skips the blanking, which keeps literals intact.
            if (c == QLatin1Char('\\'))
                ++i;
            else if (c == QLatin1Char(state == String ? '"' : '\''))
                state = Code;
            continue;
        }
        if (state == Line || state == Block)
            out[i] = c == QLatin1Char('\n') ? c : QLatin1Char(' ');
    }
    return out;
}

std::vector<TSource> ProgramSources()
{
    std::vector<TSource> sources;
    for (const char *folder : {"Source", "app", "setup"}) {
        QDirIterator it(QStringLiteral(QEL_SOURCE_DIR "/") + QString::fromLatin1(folder),
                        {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            QFile file(it.next());
            // sizeof counts the closing zero of the literal, which makes room for the slash: for
            // "/src" it is 5, and "/src/app/a.cpp" is stored as app/a.cpp. A file that cannot be
            // opened is left out.
            if (file.open(QIODevice::ReadOnly))
                sources.push_back({file.fileName().mid(qsizetype(sizeof(QEL_SOURCE_DIR))),
                                   WithoutComments(QString::fromUtf8(file.readAll()))});
        }
    }
    return sources;
}

// The top-level arguments of the parenthesis opened at AOpen.
QStringList Arguments(const QString &AText, qsizetype AOpen)
{
    // Counts all three kinds of bracket together, and commas split at depth 1 only. For f(a, g(b,
    // c)) the inner comma is met at depth 2, so the result is a and g(b, c).
    QStringList arguments;
    int depth = 0;
    bool inString = false;
    QString current;
    for (qsizetype i = AOpen; i < AText.size(); ++i) {
        const QChar c = AText.at(i);
        if (inString) {
            current += c;
            if (c == QLatin1Char('\\') && i + 1 < AText.size())
                current += AText.at(++i);
            else if (c == QLatin1Char('"'))
                inString = false;
            continue;
        }
        if (c == QLatin1Char('\'')) {
            // A character literal ('"', '(') is no string and no bracket.
            const bool escaped = i + 1 < AText.size() && AText.at(i + 1) == QLatin1Char('\\');
            // The search starts behind the quoted character, at i + 2, or at i + 3 after a
            // backslash; otherwise '\'' would end at its own quote.
            const qsizetype close = AText.indexOf(QLatin1Char('\''), i + (escaped ? 3 : 2));
            if (close < 0)
                break;
            current += AText.mid(i, close - i + 1);
            i = close;
            continue;
        }
        if (c == QLatin1Char('"'))
            inString = true;
        if (c == QLatin1Char('(') || c == QLatin1Char('{') || c == QLatin1Char('[')) {
            if (depth++ == 0)
                continue;
        } else if (c == QLatin1Char(')') || c == QLatin1Char('}') || c == QLatin1Char(']')) {
            // An empty last argument is not added, so f() gives an empty list and not one empty
            // string.
            if (--depth == 0) {
                if (!current.trimmed().isEmpty())
                    arguments << current.trimmed();
                return arguments;
            }
        } else if (c == QLatin1Char(',') && depth == 1) {
            arguments << current.trimmed();
            current.clear();
            continue;
        }
        current += c;
    }
    return arguments;
}

// The body of the braces opened at AOpen.
QString Body(const QString &AText, qsizetype AOpen)
{
    int depth = 0;
    for (qsizetype i = AOpen; i < AText.size(); ++i) {
        if (AText.at(i) == QLatin1Char('{'))
            ++depth;
        else if (AText.at(i) == QLatin1Char('}') && --depth == 0)
            return AText.mid(AOpen, i - AOpen + 1);
    }
    return QString();
}

QStringList StringLiterals(const QString &AExpression)
{
    // Matches QStringLiteral("...") with no backslash in the text; a plain quoted string is not
    // collected. The re delimiter is needed because the pattern itself contains a closing
    // parenthesis followed by a quote.
    static const QRegularExpression literal(QStringLiteral(R"re(QStringLiteral\("([^"\\]*)"\))re"));
    QStringList found;
    for (const QRegularExpressionMatch &match : literal.globalMatch(AExpression))
        found << match.captured(1);
    return found;
}

class TStyleNameScan
{
public:
    explicit TStyleNameScan(std::vector<TSource> ASources) : FSources(std::move(ASources))
    {
        FindStyleParameters();
        for (const TSource &source : FSources)
            ScanCalls(source);
    }

    // Each name with the first place that sets it.
    const std::map<QString, QString> &Names() const { return FNames; }

private:
    void Add(const QStringList &ANames, const QString &APlace)
    {
        for (const QString &name : ANames)
            if (!name.isEmpty())
                FNames.emplace(name, APlace);
    }

    static QString Place(const TSource &ASource, qsizetype AAt)
    {
        return QStringLiteral("%1:%2")
            .arg(ASource.Path)
            .arg(ASource.Text.left(AAt).count(QLatin1Char('\n')) + 1);
    }

    // Functions with a parameter named for a style: the name, the parameter's index, and the
    // names its default gives.
    void FindStyleParameters()
    {
        // This also matches calls and keywords such as if; they drop out below, since their
        // arguments do not look like a parameter declaration.
        static const QRegularExpression opening(QStringLiteral(R"(\b(\w+)\s*\()"));
        // Takes const QString &AStyleLookup = QStringLiteral("toolbutton") apart into the name
        // AStyleLookup and the default. The $ makes the name or its default the end of the text,
        // and the option lets a default run over several lines.
        static const QRegularExpression parameter(
            QStringLiteral(R"(QString\s*&\s*(A\w*Style\w*)\s*(?:=(.*))?$)"),
            QRegularExpression::DotMatchesEverythingOption);
        for (const TSource &source : FSources)
            for (const QRegularExpressionMatch &match : opening.globalMatch(source.Text)) {
                const QStringList parameters = Arguments(source.Text, match.capturedEnd(0) - 1);
                for (int i = 0; i < parameters.size(); ++i) {
                    const QRegularExpressionMatch style = parameter.match(parameters.at(i));
                    if (!style.hasMatch() || style.captured(1).contains(QLatin1String("Sheet")))
                        continue;
                    FStyleParameters[match.captured(1)].insert(i);
                    Add(StringLiterals(style.captured(2)), Place(source, match.capturedStart(0)));
                }
            }
    }

    void ScanCalls(const TSource &ASource)
    {
        static const QRegularExpression call(QStringLiteral(R"(\b(\w+)\s*\()"));
        for (const QRegularExpressionMatch &match : call.globalMatch(ASource.Text)) {
            const QString function = match.captured(1);
            const QStringList arguments = Arguments(ASource.Text, match.capturedEnd(0) - 1);
            const QString place = Place(ASource, match.capturedStart(0));
            QStringList styles;
            if (function == QLatin1String("SetStyleLookup") && !arguments.isEmpty())
                styles << arguments.last();
            if (function == QLatin1String("setProperty") && arguments.size() == 2 &&
                arguments.first() == QLatin1String("\"styleLookup\""))
                styles << arguments.last();
            // A call that leaves out the style argument has too few arguments for the index; its
            // default was already added by FindStyleParameters.
            const auto parameters = FStyleParameters.find(function);
            if (parameters != FStyleParameters.end())
                for (const int index : parameters->second)
                    if (index < arguments.size())
                        styles << arguments.at(index);
            for (const QString &expression : std::as_const(styles))
                Add(Resolve(ASource, expression, 0), place);
        }
    }

    // The names an expression can give: its literals, what the variables named for a style in
    // it hold, what the functions named for a style in it return.
    QStringList Resolve(const TSource &ASource, const QString &AExpression, int ADepth) const
    {
        // What a member call is given is no name of the expression (style.remove("x")).
        static const QRegularExpression memberCall(
            QStringLiteral(R"re(\.\w+\s*\([^()]*(?:\([^()]*\)[^()]*)*\))re"));
        // Member calls are cut out for the literals only; the names below are searched in the
        // whole expression.
        QStringList names = StringLiterals(QString(AExpression).remove(memberCall));
        // Ends the recursion, which a variable assigned from itself or functions calling each
        // other would keep going. At depth 4 an expression still gives its own literals.
        if (ADepth > 3)
            return names;
        // The look-behind passes over members reached by a dot or an arrow. The second group is
        // set when a parenthesis follows, which tells a function from a variable.
        static const QRegularExpression word(
            QStringLiteral(R"((?<![\w.>])(\w*[Ss]tyle\w*)\s*(\()?)"));
        for (const QRegularExpressionMatch &match : word.globalMatch(AExpression)) {
            const QString name = match.captured(1);
            if (match.captured(2).isEmpty()) {
                // Variables are looked up in the same file by name alone, without regard to scope,
                // so values given to that name in other functions count too.
                const QRegularExpression init(QStringLiteral(R"(\b%1\s*(?:=|\{)\s*([^;]*);)")
                                                  .arg(QRegularExpression::escape(name)));
                for (const QRegularExpressionMatch &value : init.globalMatch(ASource.Text))
                    names += Resolve(ASource, value.captured(1), ADepth + 1);
                continue;
            }
            // Functions are looked up in all files. The opening brace after the parameters marks a
            // definition; a call or declaration ending in a semicolon does not match.
            const QRegularExpression definition(
                QStringLiteral(R"(\b%1\s*\([^;{}]*\)\s*(?:const\s*)?\{)")
                    .arg(QRegularExpression::escape(name)));
            for (const TSource &source : FSources)
                for (const QRegularExpressionMatch &found : definition.globalMatch(source.Text))
                    names +=
                        Resolve(source, Body(source.Text, found.capturedEnd(0) - 1), ADepth + 1);
        }
        return names;
    }

    std::vector<TSource> FSources;
    std::map<QString, std::set<int>> FStyleParameters;
    std::map<QString, QString> FNames;
};

const TStyleNameScan &Scan()
{
    // Built on the first call and shared by the tests, so the sources are read once.
    static const TStyleNameScan scan(ProgramSources());
    return scan;
}
} // namespace

// Guards the next test, which would pass with nothing checked if the scan found no names.
TEST(StyleNamesTest, TheScanFindsNamesSetDirectlyThroughHelpersAndFromFunctions)
{
    const std::map<QString, QString> &names = Scan().Names();
    // Set directly, through a helper's parameter, from a function's return value, through a
    // constant and as a helper's default.
    for (const char *name :
         {"button.green", "button.only.icon", "menu.item.small.active.style",
          "notification.icon.error", "ValidatorEffectStyle", "list.item.menu.hover", "toolbutton"})
        EXPECT_TRUE(names.count(QString::fromLatin1(name))) << name;
}

TEST(StyleNamesTest, EveryNameTheProgramSetsHasARuleInTheStyleSheet)
{
    const QString sheet = qel::test::ProgramStyleSheet();
    ASSERT_FALSE(sheet.isEmpty());
    const QSet<QString> rules = qel::test::StyleSheetStyleNames(sheet);
    // ADD_FAILURE lets the loop go on, so one run lists all names without a rule.
    for (const auto &[name, place] : Scan().Names())
        if (!rules.contains(name) && !qel::test::StyleNamesWithoutRule().contains(name))
            ADD_FAILURE() << "style \"" << name.toStdString() << "\" (" << place.toStdString()
                          << ") has no rule in tillora.qss";
}

// Keeps the list of exceptions up to date: an entry has to go once its name is no longer set or
// has gained a rule.
TEST(StyleNamesTest, EveryNameKnownToNeedNoRuleIsSetAndHasNone)
{
    const QSet<QString> rules = qel::test::StyleSheetStyleNames(qel::test::ProgramStyleSheet());
    const QMap<QString, QString> &exempt = qel::test::StyleNamesWithoutRule();
    for (auto it = exempt.begin(); it != exempt.end(); ++it) {
        EXPECT_TRUE(Scan().Names().count(it.key())) << it.key().toStdString() << " is never set";
        EXPECT_FALSE(rules.contains(it.key())) << it.key().toStdString() << " has a rule now";
    }
}
