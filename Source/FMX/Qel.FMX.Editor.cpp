/*
 * Moves values between a QVariant and an editor widget, and works out typed sums. Reading and
 * writing go through an adapter that is created for the one call and dropped after it. The
 * arithmetic is a recursive descent parser in which Expression calls Term and Term calls Factor,
 * so precedence follows from the nesting; they share one read position and one error text.
 */
#include "Qel.FMX.Editor.h"

#include <cmath>

#include <QWidget>

#include "Qel.Data.Bind.h"

TQelEditProperties::~TQelEditProperties() = default;

void TQelEditProperties::InitEditor(QWidget *)
{
}

void TQelEditProperties::EditorApplyStyleLookup(QWidget *)
{
}

QVariant TQelEditProperties::GetEditorData(QWidget *AEditor) const
{
    if (!AEditor)
        return {};
    const std::unique_ptr<TQelControlAdapter> adapter =
        qel::TControlAdapters::Instance().Create(AEditor);
    // No adapter for this kind of widget gives an invalid QVariant, the same answer as for a null
    // editor.
    return adapter ? adapter->Value() : QVariant();
}

void TQelEditProperties::SetEditorData(QWidget *AEditor, const QVariant &AData)
{
    if (!AEditor)
        return;
    if (const std::unique_ptr<TQelControlAdapter> adapter =
            qel::TControlAdapters::Instance().Create(AEditor))
        adapter->SetValue(AData);
}

namespace {
// expression := term (("+" | "-") term)*; term := factor (("*" | "/") factor)*;
// factor := ("+" | "-") factor | number.
class TArithmeticParser
{
public:
    explicit TArithmeticParser(const QString &AText) : FText(AText) {}

    // Expression stops at the first character it cannot use, so the end of the text has to be
    // checked here: "2 3" fails with 'unexpected "3" at 3', counted from 1. Position and error are
    // not reset, so a parser serves one Parse.
    bool Parse(double &AResult)
    {
        if (!Expression(AResult))
            return false;
        SkipSpaces();
        if (FPos != FText.size())
            return Fail(
                QStringLiteral("unexpected \"%1\" at %2").arg(FText.at(FPos)).arg(FPos + 1));
        return true;
    }
    const QString &Error() const { return FError; }

private:
    // The first message wins, as it is the one closest to the cause. The false result lets callers
    // return the call directly.
    bool Fail(const QString &AMessage)
    {
        if (FError.isEmpty())
            FError = AMessage;
        return false;
    }

    void SkipSpaces()
    {
        while (FPos < FText.size() && FText.at(FPos).isSpace())
            ++FPos;
    }

    // On a mismatch only spaces are consumed, so the caller can try another operator at the same
    // place.
    bool Take(QChar AChar)
    {
        SkipSpaces();
        if (FPos < FText.size() && FText.at(FPos) == AChar) {
            ++FPos;
            return true;
        }
        return false;
    }

    bool Expression(double &AResult)
    {
        if (!Term(AResult))
            return false;
        // Folding into AResult makes the operators group from the left: "10-4-3" goes 10, 6, 3. In
        // "2+3*4" Term hands back 12 before the addition, giving 14.
        for (;;) {
            double right = 0;
            if (Take(QLatin1Char('+'))) {
                if (!Term(right))
                    return false;
                AResult += right;
            } else if (Take(QLatin1Char('-'))) {
                if (!Term(right))
                    return false;
                AResult -= right;
            } else
                return true;
        }
    }

    bool Term(double &AResult)
    {
        if (!Factor(AResult))
            return false;
        for (;;) {
            double right = 0;
            if (Take(QLatin1Char('*'))) {
                if (!Factor(right))
                    return false;
                AResult *= right;
            } else if (Take(QLatin1Char('/'))) {
                if (!Factor(right))
                    return false;
                if (right == 0)
                    return Fail(QStringLiteral("division by zero"));
                AResult /= right;
            } else
                return true;
        }
    }

    bool Factor(double &AResult)
    {
        // Signs nest through the recursion, so "2*-3" gives -6 and "--3" gives 3.
        if (Take(QLatin1Char('-'))) {
            if (!Factor(AResult))
                return false;
            AResult = -AResult;
            return true;
        }
        if (Take(QLatin1Char('+')))
            return Factor(AResult);
        SkipSpaces();
        const qsizetype start = FPos;
        while (FPos < FText.size() &&
               (FText.at(FPos).isDigit() || FText.at(FPos) == QLatin1Char('.')))
            ++FPos;
        if (FPos == start)
            return Fail(QStringLiteral("number expected at %1").arg(FPos + 1));
        bool ok = false;
        AResult = FText.mid(start, FPos - start).toDouble(&ok);
        return ok ? true
                  : Fail(QStringLiteral("bad number \"%1\"").arg(FText.mid(start, FPos - start)));
    }

    QString FText;
    qsizetype FPos = 0;
    QString FError;
};
} // namespace

namespace qel {
bool EvaluateArithmetic(const QString &AText, double &AResult, QString *AError)
{
    TArithmeticParser parser(AText);
    double result = 0;
    // A product can overflow to infinity without any parser error, hence the separate message.
    // AResult is written only on success.
    if (!parser.Parse(result) || !std::isfinite(result)) {
        if (AError)
            *AError =
                parser.Error().isEmpty() ? QStringLiteral("no finite result") : parser.Error();
        return false;
    }
    AResult = result;
    return true;
}
} // namespace qel
