/*
 * Renders a tree of nodes as GraphQL text, on one line or indented. The fluent calls fill each
 * object's lists of arguments, fields and fragments; nothing is written until ToString or
 * ToPrettyString starts the recursive walk with an empty builder. Add calls return the same node,
 * while Enter calls return the child, so a chain must exit as often as it enters to get back to
 * the root. Only plain string values and string lists are escaped; names, types, variables and
 * defaults go out as given.
 */
#include "Qel.GraphQL.h"

namespace {
const QLatin1String KLineBreak("\r\n");
} // namespace

namespace qel {
QString GraphQLQuoted(const QString &AText)
{
    QString result;
    result.reserve(AText.size() + 2);
    result += QLatin1Char('"');
    for (const QChar ch : AText) {
        switch (ch.unicode()) {
        case '"':
            result += QLatin1String("\\\"");
            break;
        case '\\':
            result += QLatin1String("\\\\");
            break;
        case '\b':
            result += QLatin1String("\\b");
            break;
        case '\f':
            result += QLatin1String("\\f");
            break;
        case '\n':
            result += QLatin1String("\\n");
            break;
        case '\r':
            result += QLatin1String("\\r");
            break;
        case '\t':
            result += QLatin1String("\\t");
            break;
        default:
            if (ch.unicode() < 0x20)
                result += QLatin1String("\\u") +
                          QString::number(ch.unicode(), 16).rightJustified(4, QLatin1Char('0'));
            else
                result += ch;
        }
    }
    result += QLatin1Char('"');
    return result;
}
} // namespace qel

// --- TGraphQLAncestor -----------------------------------------------------------------------

void TGraphQLAncestor::WritePretty(QString &ABuilder, int ALevel) const
{
    Q_UNUSED(ALevel);
    WriteCompact(ABuilder);
}

QString TGraphQLAncestor::ToString() const
{
    QString builder;
    WriteCompact(builder);
    return builder;
}

QString TGraphQLAncestor::ToPrettyString() const
{
    QString builder;
    WritePretty(builder, 0);
    return builder;
}

QString TGraphQLAncestor::Indent(int ALevel)
{
    // Two spaces per level: level 2 gives four, level 0 none.
    return ALevel > 0 ? QString(ALevel * 2, QLatin1Char(' ')) : QString();
}

// --- scalars ---------------------------------------------------------------------------------

void TGraphQLScalar::WriteCompact(QString &ABuilder) const
{
    ABuilder += GetText();
}

// Writes no line break; the enclosing object puts one before each field.
void TGraphQLScalar::WritePretty(QString &ABuilder, int ALevel) const
{
    ABuilder += Indent(ALevel) + GetText();
}

QString TGraphQLBoolean::GetText() const
{
    return FValue ? QStringLiteral("true") : QStringLiteral("false");
}

QString TGraphQLInt::GetText() const
{
    return QString::number(FValue);
}

QString TGraphQLDirective::GetText() const
{
    if (FName.isEmpty())
        return QString();
    // The leading blank lets WriteHead append this straight after the name or the closing
    // parenthesis: name "include" with parameter "x" gives " @include(if: $x)".
    QString text = QLatin1String(" @") + FName;
    if (!FParam.isEmpty())
        text += QLatin1String("(if: $") + FParam + QLatin1Char(')');
    return text;
}

// An empty list gives "[]".
void TGraphQLArray::WriteCompact(QString &ABuilder) const
{
    ABuilder += QLatin1Char('[');
    for (qsizetype i = 0; i < FValues.size(); ++i) {
        if (i > 0)
            ABuilder += QLatin1String(", ");
        ABuilder += qel::GraphQLQuoted(FValues.at(i));
    }
    ABuilder += QLatin1Char(']');
}

TGraphQLPair::TGraphQLPair(const QString &AKey, std::unique_ptr<TGraphQLAncestor> AValue)
    : FPairKey(std::make_unique<TGraphQLString>(AKey)), FPairValue(std::move(AValue))
{
}

// The key is written bare. Without a value the text stops after the colon and blank.
void TGraphQLPair::WriteCompact(QString &ABuilder) const
{
    ABuilder += FPairKey->GetText() + QLatin1String(": ");
    if (!FPairValue)
        return;
    // A plain string value is a GraphQL string; an object is never a value.
    const auto *text = dynamic_cast<const TGraphQLString *>(FPairValue.get());
    // TGraphQLParam does not derive from TGraphQLString, so variables, types and enum literals
    // fail this cast and are written unquoted. Deriving it from the string class would put quotes
    // around them.
    if (text && !dynamic_cast<const TGraphQLObject *>(text))
        ABuilder += qel::GraphQLQuoted(text->Value());
    else
        FPairValue->WriteCompact(ABuilder);
}

// --- TGraphQLObject --------------------------------------------------------------------------

TGraphQLObject::TGraphQLObject(const QString &AHead)
    : TGraphQLString(AHead), FDirective(std::make_unique<TGraphQLDirective>())
{
}

TGraphQLObject::~TGraphQLObject() = default;

std::unique_ptr<TGraphQLObjectAutoFree> TGraphQLObject::Query(const QString &AQueryName)
{
    // With an empty name the root has no head, and the document starts directly with its brace,
    // the GraphQL shorthand for a query. Mutation keeps its keyword in every case, as that
    // shorthand exists for queries only.
    const QString head =
        AQueryName.trimmed().isEmpty() ? AQueryName : QLatin1String("query ") + AQueryName;
    return std::make_unique<TGraphQLObjectAutoFree>(head);
}

std::unique_ptr<TGraphQLObjectAutoFree> TGraphQLObject::Mutation(const QString &AMutationName)
{
    return std::make_unique<TGraphQLObjectAutoFree>(QLatin1String("mutation ") + AMutationName);
}

// The other overloads all end here, so arguments print in call order. Names are not compared:
// adding one twice writes it twice. A null pair is skipped.
TGraphQLObject *TGraphQLObject::AddArgument(std::unique_ptr<TGraphQLPair> APair)
{
    if (APair)
        FArgs.push_back(std::move(APair));
    return this;
}

TGraphQLObject *TGraphQLObject::AddArgument(const QString &AArgName, const TGQLParam &AArgValue)
{
    return AddArgument(std::make_unique<TGraphQLPair>(
        AArgName, std::make_unique<TGraphQLParam>(QLatin1Char('$') + AArgValue.Name)));
}

TGraphQLObject *TGraphQLObject::AddArgument(const QString &AArgName, const QString &AValue)
{
    return AddArgument(
        std::make_unique<TGraphQLPair>(AArgName, std::make_unique<TGraphQLString>(AValue)));
}

TGraphQLObject *TGraphQLObject::AddArgument(const QString &AArgName, qint32 AValue)
{
    return AddArgument(
        std::make_unique<TGraphQLPair>(AArgName, std::make_unique<TGraphQLInt>(AValue)));
}

TGraphQLObject *TGraphQLObject::AddArgument(const QString &AArgName, bool AValue)
{
    return AddArgument(
        std::make_unique<TGraphQLPair>(AArgName, std::make_unique<TGraphQLBoolean>(AValue)));
}

TGraphQLObject *TGraphQLObject::AddArgument(const QString &AArgName, const QStringList &AValues)
{
    return AddArgument(
        std::make_unique<TGraphQLPair>(AArgName, std::make_unique<TGraphQLArray>(AValues)));
}

TGraphQLObject *TGraphQLObject::AddArgumentVar(const QString &AArgName, const QString &AArgType)
{
    return AddArgument(
        std::make_unique<TGraphQLPair>(AArgName, std::make_unique<TGraphQLParam>(AArgType)));
}

// Variable definitions share the argument list, so on a root they become its parenthesised part:
// query Q with "n" and "Int" gives "query Q($n: Int)".
TGraphQLObject *TGraphQLObject::AddVariable(const QString &AArgParam, const QString &AArgType)
{
    return AddArgumentVar(QLatin1Char('$') + AArgParam, AArgType);
}

TGraphQLObject *TGraphQLObject::AddVariable(const QString &AArgParam, const QString &AArgType,
                                            const QString &ADefValue)
{
    // The default is appended as GraphQL source, so "5" gives "$n: Int = 5" and a string default
    // has to bring its own quotes.
    if (ADefValue.trimmed().isEmpty())
        return AddVariable(AArgParam, AArgType);
    return AddArgumentVar(QLatin1Char('$') + AArgParam,
                          AArgType + QLatin1String(" = ") + ADefValue);
}

TGraphQLObject *TGraphQLObject::AddDirective(const TGQLDirectiveName &ADirective,
                                             const QString &AParam)
{
    FDirective->SetName(ADirective);
    FDirective->SetParam(AParam);
    return this;
}

// Appends without looking for an equal field, unlike EnterField, and returns this node rather than
// the new one.
TGraphQLObject *TGraphQLObject::AddField(std::unique_ptr<TGraphQLScalar> AField)
{
    if (AField) {
        // An object attached this way needs its parent link too, or ExitField on it would return
        // null.
        if (auto *object = dynamic_cast<TGraphQLObject *>(AField.get()))
            object->FParent = this;
        FFields.push_back(std::move(AField));
    }
    return this;
}

TGraphQLObject *TGraphQLObject::AddField(const QString &AFieldName)
{
    return AddField(std::make_unique<TGraphQLString>(AFieldName));
}

TGraphQLObject *TGraphQLObject::AddField(const QStringList &AFieldNames)
{
    for (const QString &name : AFieldNames)
        AddField(name);
    return this;
}

// Compares the whole head text but not the arguments. "small: image" and "image" are therefore
// different children, while entering "image" twice gives the same node, and arguments added the
// second time join the first ones.
TGraphQLObject *TGraphQLObject::FindChild(const QString &AName) const
{
    // Only child objects can be entered; a leaf of the same text is not a selection.
    for (const auto &field : FFields) {
        auto *object = dynamic_cast<TGraphQLObject *>(field.get());
        if (object && object->GetText() == AName)
            return object;
    }
    return nullptr;
}

TGraphQLObject *TGraphQLObject::EnterField(std::unique_ptr<TGraphQLObject> AField)
{
    if (!AField)
        return this;
    if (TGraphQLObject *existing = FindChild(AField->GetText()))
        return existing;
    // The pointer is taken before the move empties AField; the node itself stays at the same
    // address when the vector grows, so callers can keep it.
    TGraphQLObject *child = AField.get();
    child->FParent = this;
    FFields.push_back(std::move(AField));
    return child;
}

TGraphQLObject *TGraphQLObject::EnterField(const QString &AFieldName)
{
    if (TGraphQLObject *existing = FindChild(AFieldName))
        return existing;
    return EnterField(std::make_unique<TGraphQLObject>(AFieldName));
}

TGraphQLObject *TGraphQLObject::EnterField(const QString &AFieldName, const QString &AFieldType)
{
    // The alias comes first: "small" and "image" give "small: image", which is also the text
    // FindChild matches later.
    return EnterField(AFieldName + QLatin1String(": ") + AFieldType);
}

TGraphQLObject *TGraphQLObject::AddFragment(const QString &AFragmentName)
{
    return AddField(QLatin1String("...") + AFragmentName);
}

TGraphQLObject *TGraphQLObject::AddInlineFragment(const QString &AFragmentName)
{
    return AddField(QLatin1String("... on ") + AFragmentName);
}

TGraphQLObject *TGraphQLObject::EnterInlineFragment(const QString &AFragmentName)
{
    return EnterField(QLatin1String("... on ") + AFragmentName);
}

// Makes a new definition at each call, without reuse. It is kept apart from the fields and printed
// right after its own node, so it belongs on the root; under a nested node it would land inside
// the enclosing braces.
TGraphQLObject *TGraphQLObject::EnterFragmentDefinition(const QString &AFragmentName,
                                                        const QString &ATypeCondition)
{
    auto definition = std::make_unique<TGraphQLObject>(QLatin1String("fragment ") + AFragmentName +
                                                       QLatin1String(" on ") + ATypeCondition);
    definition->FParent = this;
    FFragments.push_back(std::move(definition));
    return FFragments.back().get();
}

// Lets a callback add to this node in the middle of a chain. The chain goes on from this node
// wherever the callback navigated.
TGraphQLObject *TGraphQLObject::Add(const std::function<void(TGraphQLObject *)> &AProc)
{
    if (AProc)
        AProc(this);
    return this;
}

void TGraphQLObject::WriteHead(QString &ABuilder) const
{
    ABuilder += FValue;
    if (HasArgs()) {
        ABuilder += QLatin1Char('(');
        for (size_t i = 0; i < FArgs.size(); ++i) {
            if (i > 0)
                ABuilder += QLatin1String(", ");
            FArgs[i]->WriteCompact(ABuilder);
        }
        ABuilder += QLatin1Char(')');
    }
    // The directive object exists from construction and writes nothing while its name is empty, so
    // no check is needed. The compact form is used because the pretty one would add indentation.
    FDirective->WriteCompact(ABuilder);
    // Separates the head from the brace. The builder is still empty only for a root without any
    // head, whose text then starts with the brace itself.
    if (!ABuilder.isEmpty())
        ABuilder += QLatin1Char(' ');
}

void TGraphQLObject::WriteCompact(QString &ABuilder) const
{
    WriteHead(ABuilder);
    if (HasFields()) {
        ABuilder += QLatin1String("{ ");
        for (const auto &field : FFields) {
            field->WriteCompact(ABuilder);
            ABuilder += QLatin1Char(' ');
        }
        ABuilder += QLatin1Char('}');
    }
    // Fragments follow the closing brace, each on a new line even in the compact form.
    for (const auto &fragment : FFragments) {
        ABuilder += KLineBreak;
        fragment->WriteCompact(ABuilder);
    }
}

// Only selections are spread over lines; arguments stay on the head's line. A field "id" under
// "products" under the root is at level 2 and gets four spaces, and each closing brace returns to
// the indentation of its own head.
void TGraphQLObject::WritePretty(QString &ABuilder, int ALevel) const
{
    const QString indent = Indent(ALevel);
    ABuilder += indent;
    WriteHead(ABuilder);
    if (HasFields()) {
        ABuilder += QLatin1Char('{');
        for (const auto &field : FFields) {
            ABuilder += KLineBreak;
            field->WritePretty(ABuilder, ALevel + 1);
        }
        ABuilder += KLineBreak + indent + QLatin1Char('}');
    }
    for (const auto &fragment : FFragments) {
        ABuilder += KLineBreak + KLineBreak;
        // Definitions stand at document level, hence level 0 and the blank line before each.
        fragment->WritePretty(ABuilder, 0);
    }
}
