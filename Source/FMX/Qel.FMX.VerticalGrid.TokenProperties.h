#pragma once

#include "Qel.FMX.VerticalGrid.h"

// A token edit; the value is the tokens joined by "," without empty ones.
class TVerticalGridRowTokenProperties : public TVerticalGridRowProperties
{
    Q_OBJECT

public:
    using TVerticalGridRowProperties::TVerticalGridRowProperties;
    QWidget *CreateEditor(QWidget *AOwner) override;
    void EditorApplyStyleLookup(QWidget *AEditor) override;
    QVariant GetEditorData(QWidget *AEditor) const override;
    // Every part of the text split at "," becomes a token, as the token edit takes it.
    void SetEditorData(QWidget *AEditor, const QVariant &AData) override;
};
