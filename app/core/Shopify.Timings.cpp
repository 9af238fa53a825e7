/*
 * Measures the products list from inside the running program, each measurement switched on by an
 * environment variable. Both key runs poll on a timer until FirstPageShown has held for KSettleMs
 * without a break, then send Down keys to the grid and write the milliseconds through WriteKeyRun.
 * TimeKeyRun drains the event queue after every key within one call, while TBrowseRun returns to
 * the event loop and looks for the result on later ticks. The application object must exist first:
 * it owns the timer, the run and the event filter.
 */
#include "Shopify.Timings.h"

#include <cstdio>
#include <memory>

#include <QAbstractItemView>
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QKeyEvent>
#include <QPointer>
#include <QTimer>

#include "Child.Products.h"
#include "Frame.Product.Variants.h"
#include "Qel.FMX.Grid.h"
#include "Shopify.Grid.Thumbs.Product.h"
#include "Shopify.ViewModel.Products.h"
#include "Shopify.ViewModel.Variants.h"

namespace qel {
namespace {
// The presses start on row 0, so 49 of them end on row 49, inside the rows FirstPageShown asks
// for.
constexpr int KKeyRunRows = 50;
// The start's own loads (the first product's variants and inventory) end well within this.
constexpr int KSettleMs = 2000;

TChildProducts *ShownProductsList()
{
    for (QWidget *widget : QApplication::allWidgets())
        if (auto *list = qobject_cast<TChildProducts *>(widget); list && list->isVisible())
            return list;
    return nullptr;
}

// Watches every paint until the products grid's first paint with rows, then goes.
class TFirstRowsTeller final : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *AWatched, QEvent *AEvent) override
    {
        if (AEvent->type() == QEvent::Paint)
            if (auto *grid = qobject_cast<TQelGrid *>(AWatched->parent());
                grid && grid->viewport() == AWatched &&
                grid->objectName() == TProductGridThumbs::KGridName &&
                grid->Model()->rowCount() >= 3) {
                std::fputs("first rows\n", stdout);
                std::fflush(stdout);
                deleteLater();
            }
        // False lets the paint go on to the grid.
        return false;
    }
};

// A null list, a running refresh or fewer than 50 rows counts as not shown, so on a shorter list
// neither key run starts.
bool FirstPageShown(TChildProducts *AList)
{
    TViewModelProducts *model = AList ? AList->ProductsViewModel() : nullptr;
    return model && !model->RefreshTask() && AList->Grid()->model() &&
           AList->Grid()->model()->rowCount() >= KKeyRunRows;
}
} // namespace

std::vector<double> TimeKeyRun(QAbstractItemView *AView, int AKey, int ACount)
{
    std::vector<double> times;
    times.reserve(size_t(ACount));
    for (int i = 0; i < ACount; ++i) {
        QElapsedTimer clock;
        clock.start();
        QKeyEvent press(QEvent::KeyPress, AKey, Qt::NoModifier);
        QKeyEvent release(QEvent::KeyRelease, AKey, Qt::NoModifier);
        QCoreApplication::sendEvent(AView, &press);
        QCoreApplication::sendEvent(AView, &release);
        // Inside the clock, so that the paints and queued work a key leaves count towards it;
        // 2,500,000 ns become 2.5 ms.
        QCoreApplication::processEvents();
        times.push_back(double(clock.nsecsElapsed()) / 1e6);
    }
    return times;
}

bool WriteKeyRun(const QString &APath, const std::vector<double> &ATimes)
{
    QByteArray text;
    for (const double ms : ATimes)
        text += QByteArray::number(ms, 'f', 3) + '\n';
    // Written whole under another name, so a reader never sees half of it.
    QFile file(APath + QStringLiteral(".part"));
    if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size())
        return false;
    file.close();
    // QFile::rename does not overwrite, so an earlier result has to go first; on a first run there
    // is none to remove.
    QFile::remove(APath);
    return QFile::rename(file.fileName(), APath);
}

void TimeProductsKeysWhenAsked()
{
    const QString path = qEnvironmentVariable("QEL_KEY_RUN");
    if (path.isEmpty())
        return;
    auto *poll = new QTimer(qApp);
    const auto settled = std::make_shared<QElapsedTimer>();
    QObject::connect(poll, &QTimer::timeout, [poll, settled, path] {
        TChildProducts *list = ShownProductsList();
        if (!FirstPageShown(list)) {
            // A refresh 1.5 s into the wait discards those 1.5 s; the full two seconds count again
            // from the next good tick.
            settled->invalidate();
            return;
        }
        if (!settled->isValid())
            settled->start();
        if (settled->elapsed() < KSettleMs)
            return;
        // TimeKeyRun processes events, so a timer still running could fire within the run and
        // start a second one.
        poll->stop();
        TQelGrid *grid = list->Grid();
        grid->setFocus();
        // Without a current cell the column is -1, which qMax turns into 0.
        grid->setCurrentIndex(grid->model()->index(0, qMax(0, grid->currentIndex().column())));
        // Settles the move to row 0 before the first key is timed.
        QCoreApplication::processEvents();
        WriteKeyRun(path, TimeKeyRun(grid, Qt::Key_Down, KKeyRunRows - 1));
        poll->deleteLater();
    });
    poll->start(100);
}

namespace {
constexpr int KBrowseKeyMs = 1000;
constexpr int KBrowseGiveUpMs = 10000;
// The variants are noticed on a tick only, so a figure can lie about 10 ms above the true time.
constexpr int KBrowseCheckMs = 10;

// The variants of the list's current product are on the screen.
bool CurrentVariantsShown(TChildProducts *AList)
{
    auto *frame = qobject_cast<TFrameProductVariants *>(AList->VariantsFrame());
    TViewModelVariants *variants = frame ? frame->ViewModel() : nullptr;
    const QString current = AList->ProductsViewModel()->CurrentID();
    // A frame still on the previous product fails the ID check; a product without variant rows
    // never passes and runs into KBrowseGiveUpMs.
    return variants && !current.isEmpty() && variants->ProductIDs() == QList<TShopifyID>{current} &&
           variants->State() != TModelState::Working && frame->DataG()->Model()->rowCount() > 0;
}

// Presses Down once a second and times each key to the new product's variants.
class TBrowseRun final : public QObject
{
public:
    TBrowseRun(QString APath, int AKeys) : QObject(qApp), FPath(std::move(APath)), FKeys(AKeys)
    {
        startTimer(KBrowseCheckMs);
    }

protected:
    void timerEvent(QTimerEvent *) override
    {
        TChildProducts *list = ShownProductsList();
        if (!FStarted) {
            if (!FirstPageShown(list)) {
                FSettled.invalidate();
                return;
            }
            if (!FSettled.isValid())
                FSettled.start();
            if (FSettled.elapsed() < KSettleMs)
                return;
            FStarted = true;
            std::fputs("browse start\n", stdout);
            std::fflush(stdout);
            list->Grid()->setFocus();
            Press(list);
            return;
        }
        if (!list)
            return;
        if (FWaiting && CurrentVariantsShown(list)) {
            FWaiting = false;
            FTimes.push_back(double(FKey.nsecsElapsed()) / 1e6);
        }
        // The next key once a second, later when the variants are not there yet.
        if (FKey.elapsed() < KBrowseKeyMs || (FWaiting && FKey.elapsed() < KBrowseGiveUpMs))
            return;
        // Given up after ten seconds: the wait so far is recorded, so each key leaves one figure
        // and the count below holds. Variants there after 300 ms let the next key go at 1000 ms;
        // after 1400 ms, at once.
        if (FWaiting)
            FTimes.push_back(double(FKey.nsecsElapsed()) / 1e6);
        if (int(FTimes.size()) >= FKeys) {
            std::fputs("browse end\n", stdout);
            std::fflush(stdout);
            WriteKeyRun(FPath, FTimes);
            deleteLater();
            return;
        }
        Press(list);
    }

private:
    void Press(TChildProducts *AList)
    {
        // Started before the key is sent, so the grid's own handling of it counts.
        FKey.start();
        FWaiting = true;
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_Down, Qt::NoModifier);
        QCoreApplication::sendEvent(AList->Grid(), &press);
        QCoreApplication::sendEvent(AList->Grid(), &release);
    }

    const QString FPath;
    const int FKeys;
    bool FStarted = false;
    bool FWaiting = false;
    QElapsedTimer FSettled;
    QElapsedTimer FKey;
    std::vector<double> FTimes;
};
} // namespace

void TimeBrowsingWhenAsked()
{
    const QString path = qEnvironmentVariable("QEL_BROWSE_RUN");
    if (path.isEmpty())
        return;
    // Zero, a negative number or text that is no number gives one key.
    const int keys = qEnvironmentVariableIsSet("QEL_BROWSE_KEYS")
                         ? qMax(1, qEnvironmentVariableIntValue("QEL_BROWSE_KEYS"))
                         : 60;
    new TBrowseRun(path, keys);
}

void TellFirstRowsWhenAsked()
{
    // Set but empty is enough here, unlike the two path variables.
    if (qEnvironmentVariableIsSet("QEL_TELL_FIRST_ROWS"))
        qApp->installEventFilter(new TFirstRowsTeller(qApp));
}
} // namespace qel
