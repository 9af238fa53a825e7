#pragma once

#include <QSplitter>

namespace qel {

// A splitter whose second side keeps its starting size through every layout until the
// merchant moves the handle or the side's frames are in, so that the list keeps its place while
// its first page loads.
class TStartingSplitter final : public QSplitter
{
public:
    TStartingSplitter(Qt::Orientation AOrientation, int ASecondSize, QWidget *AParent);

    // From now on the sides share a new length as a splitter does.
    void Settle();

protected:
    void resizeEvent(QResizeEvent *AEvent) override;

private:
    void StartSecondSide();

    int FSecondSize = 0;
    bool FStarting = true;
};

} // namespace qel
