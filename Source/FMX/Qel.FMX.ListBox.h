#pragma once

#include <functional>

#include <QComboBox>
#include <QString>
#include <QVariant>

class QListWidget;
class QListWidgetItem;
class QWheelEvent;

namespace qel {
class IControlEditLink;

// The item data roles of the item-adding routines.
constexpr int ItemDetailRole = Qt::UserRole + 1;
constexpr int ItemTagRole = Qt::UserRole + 2;
} // namespace qel

// A combo box that leaves the mouse wheel to the page while it has no focus; with the focus
// a wheel step selects the neighbouring item and counts as the merchant's change.
class TQelComboBox : public QComboBox
{
    Q_OBJECT

public:
    // Runs first on a wheel with the focus; setting AHandled skips the stepping.
    using TMouseWheelEvent = std::function<void(QWheelEvent *AEvent, bool &AHandled)>;

    explicit TQelComboBox(QWidget *AParent = nullptr);
    ~TQelComboBox() override;

    // The value for data links: the selected item's text, empty without a selection.
    QVariant Data() const;
    void SetData(const QVariant &AValue);

    const TMouseWheelEvent &OnMouseWheel() const { return FOnMouseWheel; }
    void SetOnMouseWheel(TMouseWheelEvent AHandler) { FOnMouseWheel = std::move(AHandler); }
    qel::IControlEditLink *EditLink() const { return FEditLink; }
    void SetEditLink(qel::IControlEditLink *ALink) { FEditLink = ALink; }

    void showPopup() override;

signals:
    // The merchant changed the selection with the wheel (after the edit link agreed).
    void UserChanged();

protected:
    void wheelEvent(QWheelEvent *AEvent) override;
    void mousePressEvent(QMouseEvent *AEvent) override;

private:
    bool PassWheelToScrollBox(QWheelEvent *AEvent);
    void StepSelection(int AStep);

    TMouseWheelEvent FOnMouseWheel;
    qel::IControlEditLink *FEditLink = nullptr;
};

// Adds an item with that text, detail text and tag string; its index.
int AddComboBoxItem(QComboBox *AComboBox, const QString &AText, const QString &ADetail,
                    const QString &ATag = QString());
// Adds an item with that text, detail text and tag string; the list box owns it.
QListWidgetItem *AddListBoxItem(QListWidget *AListBox, const QString &AText, const QString &ADetail,
                                const QString &ATag = QString());

namespace qel {
void RegisterListBoxClasses();
} // namespace qel
