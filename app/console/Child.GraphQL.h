#pragma once

#include <QStringList>

#include "Qel.JsonWriter.h"
#include "View.Child.h"

class QCheckBox;
class QPlainTextEdit;
class QPushButton;
class QSplitter;

// The developer console: runs the typed GraphQL document against the active store and shows
// the raw reply, then readable summaries of what its data holds. The request runs on the main
// thread; errors reach the application's exception handler.
class TChildGraphQL : public TChildView
{
    Q_OBJECT
public:
    explicit TChildGraphQL(QWidget *AOwner = nullptr);

    void ExecQuery();
    void BuildQuery();

    // The summaries of a reply's data object, each after an empty line and 45 hyphens.
    static QStringList Summaries(const qel::TJson &AData);

    QPlainTextEdit *Query() const { return FQuery; }
    QPlainTextEdit *Variables() const { return FVariables; }
    QPlainTextEdit *Results() const { return FResults; }
    QCheckBox *FormatQuery() const { return FFormatQuery; }

protected:
    QString GetViewTitle() override;

private:
    QPlainTextEdit *FQuery = nullptr;
    QPlainTextEdit *FVariables = nullptr;
    QPlainTextEdit *FResults = nullptr;
    QCheckBox *FFormatQuery = nullptr;
};
