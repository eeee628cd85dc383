// Printing band trees: a band with the bands attached to it (sub bands, sub-data bands with their
// data heads and feet), each of those with its own, depth first. The walks keep their place in
// frames of their own instead of recursing, so that a chain of attached bands of any length
// cannot exhaust the stack: the print of a record, the repeat of the bands a page break
// interrupted, and the reprint of a band that repeats on every page.
#include "report/engine/VynPage.h"

#include <algorithm>

namespace qel
{

namespace
{
bool IsSubBand(const TVynBand *band)
{
    return dynamic_cast<const TVynSubBand *>(band) != nullptr;
}

// Puts the band stack back to the size it had when a walk (or one of its frames) began, also
// when a step raises.
class TStackMark
{
public:
    explicit TStackMark(std::vector<TVynBand *> &stack) : FStack(stack), FSize(stack.size()) {}
    ~TStackMark() { Restore(FStack, FSize); }
    TStackMark(const TStackMark &) = delete;
    TStackMark &operator=(const TStackMark &) = delete;
    static void Restore(std::vector<TVynBand *> &stack, size_t size)
    {
        if (stack.size() > size)
            stack.resize(size);
    }

private:
    std::vector<TVynBand *> &FStack;
    size_t FSize;
};
} // namespace

// One band of a print walk. A plain band prints its tree's members in order (itself among them);
// a sub-data band goes through its phases: data head, then per record the members other than
// head and foot, then the data foot.
struct TVynPage::TPrintFrame {
    enum TPhase : uint8_t { phMembers, phHead, phAfterHead, phRecord, phFoot, phFinish };
    TVynBand *Band = nullptr;
    TVynSubDataBand *SubData = nullptr;
    std::vector<TVynBand *> Members; // a copy: handlers may rebuild the trees while it prints
    size_t Next = 0;
    size_t StackSize = 0; // the band stack's size before this band went on it
    bool OwnLevel = false;
    TVynBand *Head = nullptr, *Foot = nullptr;
    TPhase Phase = phMembers;
};

void TVynPage::PrintBandTree(TVynBand *band)
{
    if (!band)
        return;
    TStackMark mark(FBandStack);
    std::vector<TPrintFrame> frames;
    EnterPrint(frames, band);
    while (!frames.empty()) {
        if (frames.back().SubData)
            StepSubData(frames);
        else
            StepPrint(frames);
    }
}

void TVynPage::EnterPrint(std::vector<TPrintFrame> &frames, TVynBand *band)
{
    TPrintFrame frame;
    frame.Band = band;
    frame.StackSize = FBandStack.size();
    FBandStack.push_back(band);
    if (auto *sub = dynamic_cast<TVynSubDataBand *>(band)) {
        frame.SubData = sub;
        const std::vector<TVynBand *> *tree = TreeOf(sub);
        frame.Members = tree ? *tree : std::vector<TVynBand *>{sub};
        for (TVynBand *b : frame.Members) {
            if (dynamic_cast<TVynDataFootBand *>(b))
                frame.Foot = b;
            else if (dynamic_cast<TVynDataHeadBand *>(b))
                frame.Head = b;
        }
        sub->DataStart();
        FActiveSubData.push_back(sub);
        if (sub->DataEnd) {
            ResetLevel(sub->Updatelevel());
            LevelPrinted(sub->Updatelevel());
            frame.Phase = TPrintFrame::phFinish;
        } else {
            frame.Phase = TPrintFrame::phHead;
        }
        frames.push_back(std::move(frame));
        return;
    }
    frame.OwnLevel = !IsSubBand(band);
    if (frame.OwnLevel)
        EnterLevel(band->Updatelevel());
    const std::vector<TVynBand *> *tree = TreeOf(band);
    frame.Members = tree ? *tree : std::vector<TVynBand *>{band};
    frames.push_back(std::move(frame));
}

void TVynPage::StepPrint(std::vector<TPrintFrame> &frames)
{
    TPrintFrame &frame = frames.back();
    if (frame.Next < frame.Members.size()) {
        TVynBand *member = frame.Members[frame.Next++];
        if (member == frame.Band)
            PrintPlainMember(member);
        else
            EnterPrint(frames, member); // frame is not used after this
        return;
    }
    if (frame.OwnLevel)
        LevelPrinted(frame.Band->Updatelevel());
    TStackMark::Restore(FBandStack, frame.StackSize);
    frames.pop_back();
}

void TVynPage::StepSubData(std::vector<TPrintFrame> &frames)
{
    TPrintFrame &frame = frames.back();
    TVynSubDataBand *band = frame.SubData;
    TVynLevel *level = band->Updatelevel();
    switch (frame.Phase) {
    case TPrintFrame::phHead:
        frame.Phase = frame.Head ? TPrintFrame::phAfterHead : TPrintFrame::phRecord;
        if (frame.Head) {
            UpdateLevel(level);
            EnterPrint(frames, frame.Head);
        }
        return;
    case TPrintFrame::phAfterHead:
        RestoreLevel(level);
        frame.Phase = TPrintFrame::phRecord;
        return;
    case TPrintFrame::phRecord:
        EnterLevel(level);
        frame.Next = 0;
        frame.Phase = TPrintFrame::phMembers;
        return;
    case TPrintFrame::phMembers:
        if (frame.Next < frame.Members.size()) {
            TVynBand *member = frame.Members[frame.Next++];
            if (member == band) {
                if (band->NewPage && !AtTop)
                    NewPage();
                else if (band->CanPrint())
                    EnsureSpace(band->Height);
                PrintBand(band);
            } else if (member != frame.Head && member != frame.Foot) {
                EnterPrint(frames, member);
            }
            return;
        }
        LevelPrinted(level);
        if (!Stopped)
            band->DataSkip();
        frame.Phase = !band->DataEnd && !Stopped ? TPrintFrame::phRecord : TPrintFrame::phFoot;
        return;
    case TPrintFrame::phFoot:
        frame.Phase = TPrintFrame::phFinish;
        if (frame.Foot)
            EnterPrint(frames, frame.Foot);
        return;
    case TPrintFrame::phFinish:
        band->DataFinish();
        FActiveSubData.erase(std::remove(FActiveSubData.begin(), FActiveSubData.end(), band),
                             FActiveSubData.end());
        TStackMark::Restore(FBandStack, frame.StackSize);
        frames.pop_back();
        return;
    }
}

//----- repeating at a page break

// After a page break, the bands of a tree that print again on the new page: from the tree's
// band down to the band printing now, the members that repeat (NewPageRepeat) print whole again.
// The walk reads the trees in place: it is as long as the chain, once per page.
void TVynPage::RepeatTree(TVynBand *band)
{
    struct TFrame {
        TVynBand *Band;
        TVynBand *Current; // the band printing now: the walk of this tree ends there
        size_t Next;
    };
    std::vector<TFrame> frames;
    auto enter = [&](TVynBand *b) {
        if (!b)
            return;
        if (auto *sub = dynamic_cast<TVynSubDataBand *>(b);
            sub &&
            std::find(FActiveSubData.begin(), FActiveSubData.end(), sub) == FActiveSubData.end())
            return;
        const std::vector<TVynBand *> *tree = TreeOf(b);
        if (!tree)
            return;
        if (b->NewPageRepeat) {
            bool done = !OnBandStack(b);
            if (!done) {
                // Its own print is done when the stack goes on through a member that follows it.
                auto at = std::find(FBandStack.begin(), FBandStack.end(), b);
                auto self = std::find(tree->begin(), tree->end(), b);
                if (at + 1 != FBandStack.end()) {
                    auto next = std::find(tree->begin(), tree->end(), *(at + 1));
                    done = next != tree->end() && next > self;
                }
            }
            if (done) {
                ReprintSubtree(b);
                return;
            }
        }
        frames.push_back({b, FBandStack.empty() ? nullptr : FBandStack.back(), 0});
    };
    enter(band);
    while (!frames.empty()) {
        TFrame &frame = frames.back();
        // The tree is gone when a handler changed the bands meanwhile: the walk ends there.
        const std::vector<TVynBand *> *tree = TreeOf(frame.Band);
        if (!tree || frame.Next >= tree->size()) {
            frames.pop_back();
            continue;
        }
        TVynBand *member = (*tree)[frame.Next++];
        if (member == frame.Current)
            frame.Next = tree->size();
        if (member == frame.Band)
            continue;
        if (member->NewPageRepeat)
            ReprintSubtree(member);
        else
            enter(member); // frame is not used after this
    }
}

void TVynPage::ReprintSubtree(TVynBand *band)
{
    struct TFrame {
        TVynBand *Band;
        std::vector<TVynBand *> Members; // a copy: handlers may rebuild the trees while it prints
        size_t Next;
    };
    std::vector<TFrame> frames;
    auto enter = [&](TVynBand *b) {
        if (!b)
            return;
        if (auto *sub = dynamic_cast<TVynSubDataBand *>(b)) {
            if (!OnBandStack(sub))
                PrintBandTree(sub);
            return;
        }
        const std::vector<TVynBand *> *tree = TreeOf(b);
        if (!tree) {
            ReprintBand(b);
            return;
        }
        frames.push_back({b, *tree, 0});
    };
    enter(band);
    while (!frames.empty()) {
        TFrame &frame = frames.back();
        if (frame.Next >= frame.Members.size()) {
            frames.pop_back();
            continue;
        }
        TVynBand *member = frame.Members[frame.Next++];
        if (member == frame.Band)
            ReprintBand(member);
        else
            enter(member); // frame is not used after this
    }
}

} // namespace qel
