/*
 * Lets a grid row edit its value as a list of tokens: the text goes in split at commas and comes
 * back joined with commas, while a widget that is no token edit is left alone.
 */
#include "Qel.FMX.VerticalGrid.TokenProperties.h"

#include <QLineEdit>

#include "Qel.FMX.TokenEdit.h"

QWidget *TVerticalGridRowTokenProperties::CreateEditor(QWidget *AOwner)
{
    return new TTokenEdit(AOwner);
}

void TVerticalGridRowTokenProperties::EditorApplyStyleLookup(QWidget *AEditor)
{
    if (auto *edit = qobject_cast<TCustomTokenEdit *>(AEditor))
        edit->InnerEdit()->setFrame(false);
}

QVariant TVerticalGridRowTokenProperties::GetEditorData(QWidget *AEditor) const
{
    auto *edit = qobject_cast<TCustomTokenEdit *>(AEditor);
    if (!edit)
        return {};
    QStringList tokens = edit->Items().ToStringList();
    // Empty tokens would leave doubled commas: "a", "", "b" gives "a,b".
    tokens.removeAll(QString());
    return tokens.join(QLatin1Char(','));
}

void TVerticalGridRowTokenProperties::SetEditorData(QWidget *AEditor, const QVariant &AData)
{
    auto *edit = qobject_cast<TCustomTokenEdit *>(AEditor);
    if (!edit)
        return;
    const QString text = AData.isNull() ? QString() : AData.toString();
    edit->Items().BeginUpdate();
    edit->Items().Clear();
    // Splitting an empty text still yields one empty part, which would be added as a token.
    if (!text.isEmpty())
        for (const QString &part : text.split(QLatin1Char(',')))
            edit->Items().Add(part);
    edit->Items().EndUpdate();
}
