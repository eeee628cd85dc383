/*
 * Decides, figure by figure, whether the writer writes a figure, leaves it out or keeps it for a
 * picture. Take first compares the figure with the last one taken and its output mark. It then
 * grows or restarts the run of figures whose brush is neither solid nor clear, and starts keeping
 * figures once the costs reported through Wrote exceed the budget. Picture unites the kept
 * figures' boxes, draws the whole run there and resets.
 */
#include "export/FigureRun.h"

#include <algorithm>

namespace qel
{

TZqFigureRun::TTake TZqFigureRun::Take(const TZqFigure &figure, uint64_t mark)
{
    // The same figure with no output since it was taken is a repeat.
    if (FLast && FLastEnd == mark && *FLast == figure)
        return ftLeftOut;
    FLast = figure;
    FLastEnd = mark;
    const TBrushStyle style = figure.Brush.Style();
    FLastInRun = style != bsSolid && style != bsClear;
    if (!FLastInRun)
        return ftWrite;
    // Output written since the run's last figure starts a new run.
    if (FFigures.empty() || FRunEnd != mark) {
        FFigures.clear();
        FCost = 0;
        FKeptFrom = None;
    }
    FFigures.push_back(figure);
    FRunEnd = mark;
    // The check comes before this figure is written, so the figure that pushed the cost past the
    // budget was still written, and the next one is the first kept.
    if (FKeptFrom == None && FCost > FBudget)
        FKeptFrom = FFigures.size() - 1;
    return FKeptFrom == None ? ftWrite : ftKept;
}

void TZqFigureRun::Wrote(uint64_t cost, uint64_t mark)
{
    FLastEnd = mark;
    if (!FLastInRun)
        return;
    FCost += cost;
    FRunEnd = mark;
}

std::unique_ptr<TBitmap> TZqFigureRun::Picture(const TRect &area, TPoint &at)
{
    TRect box;
    // Only the kept figures size the picture, but FiguresBitmap draws every figure of the run into
    // that box.
    for (size_t i = FKeptFrom; i < FFigures.size(); ++i) {
        const TRect part = FigureBox(FFigures[i], area);
        if (part.IsEmpty())
            continue;
        box = box.IsEmpty()
                  ? part
                  : Rect(std::min(box.Left, part.Left), std::min(box.Top, part.Top),
                         std::max(box.Right, part.Right), std::max(box.Bottom, part.Bottom));
    }
    std::unique_ptr<TBitmap> bitmap = FiguresBitmap(FFigures, box);
    at = Point(box.Left, box.Top);
    Reset();
    return bitmap;
}

void TZqFigureRun::Reset()
{
    FFigures.clear();
    FCost = 0;
    FKeptFrom = None;
    FRunEnd = 0;
    FLast.reset();
    FLastEnd = 0;
    FLastInRun = false;
}

} // namespace qel
