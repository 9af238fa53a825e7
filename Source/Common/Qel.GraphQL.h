#pragma once

#include <functional>
#include <memory>
#include <vector>

#include <QString>
#include <QStringList>

// Builds the text of GraphQL documents from a tree of nodes with a fluent interface. Every node
// is owned by its parent; releasing a root releases the whole tree.
//
//   const QString text = TGraphQLObject::Query(QStringLiteral("Q"))
//                            ->EnterField(QStringLiteral("products"))
//                            ->AddArgument(QStringLiteral("first"), 10)
//                            ->AddField(QStringLiteral("id"))
//                            ->ExitField()
//                            ->ToString();   // query Q { products(first: 10) { id } }
//
// The root made by Query or Mutation is held by the returned unique_ptr, a temporary that is
// released at the end of the statement that renders it.

// A variable name without "$", used as an argument value or a directive condition. A type of
// its own so that a variable reference never passes for a string value.
struct TGQLParam
{
    explicit TGQLParam(const QString &AName) : Name(AName) {}
    QString Name;
};

using TGQLDirectiveName = QString;
using TMutationName = QString;

class TGraphQLAncestor
{
public:
    TGraphQLAncestor() = default;
    virtual ~TGraphQLAncestor() = default;
    Q_DISABLE_COPY_MOVE(TGraphQLAncestor)

    virtual void WriteCompact(QString &ABuilder) const = 0;
    // The compact form unless a node knows better.
    virtual void WritePretty(QString &ABuilder, int ALevel) const;

    QString ToString() const;
    QString ToPrettyString() const;

protected:
    static QString Indent(int ALevel);
};

class TGraphQLScalar : public TGraphQLAncestor
{
public:
    virtual QString GetText() const = 0;
    void WriteCompact(QString &ABuilder) const override;
    void WritePretty(QString &ABuilder, int ALevel) const override;
};

// A text written unchanged as a leaf; as the value of a pair it is a quoted string.
class TGraphQLString : public TGraphQLScalar
{
public:
    explicit TGraphQLString(const QString &AValue) : FValue(AValue) {}
    QString GetText() const override { return FValue; }
    const QString &Value() const { return FValue; }

protected:
    QString FValue;
};

// A raw text: a variable reference, a type, an enum literal or an input block.
class TGraphQLParam final : public TGraphQLScalar
{
public:
    explicit TGraphQLParam(const QString &AValue) : FValue(AValue) {}
    QString GetText() const override { return FValue; }

private:
    QString FValue;
};

class TGraphQLBoolean final : public TGraphQLScalar
{
public:
    explicit TGraphQLBoolean(bool AValue) : FValue(AValue) {}
    QString GetText() const override;

private:
    bool FValue = false;
};

class TGraphQLNumber : public TGraphQLScalar
{
};

class TGraphQLInt final : public TGraphQLNumber
{
public:
    explicit TGraphQLInt(qint32 AValue) : FValue(AValue) {}
    QString GetText() const override;

private:
    qint32 FValue = 0;
};

class TGraphQLDirective final : public TGraphQLScalar
{
public:
    TGraphQLDirective() = default;
    TGraphQLDirective(const TGQLDirectiveName &AName, const QString &AParam)
        : FName(AName), FParam(AParam)
    {
    }
    // Nothing for an empty name, else " @name" and "(if: $param)" when there is a parameter.
    QString GetText() const override;

    const QString &Name() const { return FName; }
    void SetName(const QString &AName) { FName = AName; }
    const QString &Param() const { return FParam; }
    void SetParam(const QString &AParam) { FParam = AParam; }

private:
    QString FName;
    QString FParam;
};

// A list of strings: [ "a", "b" ], each item escaped as a GraphQL string.
class TGraphQLArray final : public TGraphQLAncestor
{
public:
    explicit TGraphQLArray(const QStringList &AValues) : FValues(AValues) {}
    void WriteCompact(QString &ABuilder) const override;

private:
    QStringList FValues;
};

class TGraphQLPair final : public TGraphQLAncestor
{
public:
    TGraphQLPair(const QString &AKey, std::unique_ptr<TGraphQLAncestor> AValue);
    void WriteCompact(QString &ABuilder) const override;

    const TGraphQLString &PairKey() const { return *FPairKey; }
    const TGraphQLAncestor *PairValue() const { return FPairValue.get(); }

private:
    std::unique_ptr<TGraphQLString> FPairKey;
    std::unique_ptr<TGraphQLAncestor> FPairValue;
};

class TGraphQLObjectAutoFree;

class TGraphQLObject : public TGraphQLString
{
public:
    explicit TGraphQLObject(const QString &AHead = QString());
    ~TGraphQLObject() override;

    // A root "query NAME" (the name alone when it is blank) or "mutation NAME".
    static std::unique_ptr<TGraphQLObjectAutoFree> Query(const QString &AQueryName);
    static std::unique_ptr<TGraphQLObjectAutoFree> Mutation(const QString &AMutationName);

    // Arguments of this node, in order.
    TGraphQLObject *AddArgument(std::unique_ptr<TGraphQLPair> APair);
    // name: $variable
    TGraphQLObject *AddArgument(const QString &AArgName, const TGQLParam &AArgValue);
    // name: "text" (escaped)
    TGraphQLObject *AddArgument(const QString &AArgName, const QString &AValue);
    TGraphQLObject *AddArgument(const QString &AArgName, qint32 AValue);
    TGraphQLObject *AddArgument(const QString &AArgName, bool AValue);
    // name: ["a", "b"]
    TGraphQLObject *AddArgument(const QString &AArgName, const QStringList &AValues);
    // A narrow literal would otherwise turn into the Boolean overload.
    TGraphQLObject *AddArgument(const QString &, const char *) = delete;
    // name: VALUE written as given (an enum literal, an input block, a variable in full). Only
    // program-made text belongs here.
    TGraphQLObject *AddArgumentVar(const QString &AArgName, const QString &AArgType);
    // Variable definitions: $param: TYPE, and $param: TYPE = DEFAULT unless the default is blank.
    TGraphQLObject *AddVariable(const QString &AArgParam, const QString &AArgType);
    TGraphQLObject *AddVariable(const QString &AArgParam, const QString &AArgType,
                                const QString &ADefValue);

    // Sets the node's one directive; a second call replaces it.
    TGraphQLObject *AddDirective(const TGQLDirectiveName &ADirective, const QString &AParam);

    TGraphQLObject *AddField(std::unique_ptr<TGraphQLScalar> AField);
    TGraphQLObject *AddField(const QString &AFieldName);
    TGraphQLObject *AddField(const QStringList &AFieldNames);

    // The child object of that text: an existing one is reused (AField is then released), else
    // AField is attached. No node: this node.
    TGraphQLObject *EnterField(std::unique_ptr<TGraphQLObject> AField);
    TGraphQLObject *EnterField(const QString &AFieldName);
    // An aliased field "alias: field".
    TGraphQLObject *EnterField(const QString &AFieldName, const QString &AFieldType);
    // The parent; none at the root.
    TGraphQLObject *ExitField() const { return FParent; }

    TGraphQLObject *AddFragment(const QString &AFragmentName);
    TGraphQLObject *AddInlineFragment(const QString &AFragmentName);
    TGraphQLObject *EnterInlineFragment(const QString &AFragmentName);
    TGraphQLObject *ExitFragment() const { return FParent; }
    // "fragment NAME on TYPE", written after this node.
    TGraphQLObject *EnterFragmentDefinition(const QString &AFragmentName,
                                            const QString &ATypeCondition);
    TGraphQLObject *ExitFragmentDefinition() const { return FParent; }

    TGraphQLObject *Add(const std::function<void(TGraphQLObject *)> &AProc);

    bool HasArgs() const { return !FArgs.empty(); }
    bool HasFields() const { return !FFields.empty(); }
    TGraphQLObject *Parent() const { return FParent; }

    void WriteCompact(QString &ABuilder) const override;
    void WritePretty(QString &ABuilder, int ALevel) const override;

private:
    TGraphQLObject *FindChild(const QString &AName) const;
    void WriteHead(QString &ABuilder) const;

    TGraphQLObject *FParent = nullptr; // not owned
    std::vector<std::unique_ptr<TGraphQLPair>> FArgs;
    std::unique_ptr<TGraphQLDirective> FDirective;
    std::vector<std::unique_ptr<TGraphQLScalar>> FFields;
    std::vector<std::unique_ptr<TGraphQLObject>> FFragments;
};

// The root that Query and Mutation make; its unique_ptr releases it with its tree.
class TGraphQLObjectAutoFree final : public TGraphQLObject
{
public:
    using TGraphQLObject::TGraphQLObject;
};

// Base of the store's mutation classes: a mutation name and nothing else.
class TGraphQLMutation
{
public:
    TGraphQLMutation() = default;
    virtual ~TGraphQLMutation() = default;

    const TMutationName &MutationName() const { return FMutationName; }
    void SetMutationName(const TMutationName &AName) { FMutationName = AName; }

protected:
    TMutationName FMutationName;
};

namespace qel {
// A GraphQL string literal of the text, quotes included: \ " and control characters escaped.
QString GraphQLQuoted(const QString &AText);
} // namespace qel
