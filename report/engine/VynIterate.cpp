// Data iteration of a report page: the walk over its records, group breaks and sub-data bands.
#include "report/engine/VynPage.h"

#include "platform/rtl/StringTable.h"
#include "report/engine/VynApp.h"
#include "report/engine/VynRep.h"
#include "report/engine/VynVars.h"

#include <algorithm>
#include <cctype>

namespace qel
{

int RecordCountOf(TDataSet *set)
{
    if (!set)
        return 0;
    for (const TClassInfo *c = set->ClassInfo(); c; c = c->Parent) {
        AnsiString name = c->Name;
        std::transform(name.begin(), name.end(), name.begin(), [](unsigned char ch) { return std::toupper(ch); });
        if (name == "TQUERY" && !set->Active())
            return 0;
    }
    return set->Active() ? set->RecordCount() : 0;
}

bool TVynPage::AcceptRecord()
{
    if (!OnDataFilter)
        return true;
    bool result = false;
    OnDataFilter(this, result);
    return result;
}

void TVynPage::AfterDataSkip()
{
    if (OnAfterDataSkip)
        VynCall([this] { OnAfterDataSkip(static_cast<TVynGrouppage *>(this)); });
}

void TVynPage::DataStart()
{
    // What fails here (no data source, the data set's open or first record, the start handler,
    // the filter of the first record) fails the run: a report without its data is not the report.
    RecordsDone = 0;
    RecordCount = 0;
    DataEnd = false;
    TDataSet *set = DataSet();
    if (DataRange == drAllRecords && !set && !OnDataStart) {
        DataEnd = true;
        throw Exception(LoadStr(56400));
    }
    if (OnDataStart)
        OnDataStart(this);
    if (set && !OnDataStart) {
        OpenDataSource(FDataSource);
        FDataSourceManager.RaiseOpenFailure(FDataSource);
        if (DataRange == drAllRecords) {
            if (!NoRecordCount)
                RecordCount = RecordCountOf(set);
            set->First();
            if (set->Eof())
                DataEnd = true;
        }
    }
    if (DataRange == drSingleRecord && (set || OnDataStart)) {
        RecordsDone = 1;
        RecordCount = 1;
        DataEnd = DataEnd || !AcceptRecord();
        if (!DataEnd)
            AfterDataSkip();
    } else if (!DataEnd) {
        if (AcceptRecord())
            AfterDataSkip();
        else
            DataNext();
    }
}

void TVynPage::DataSkip()
{
    if (OnDataSkip) {
        OnDataSkip(this);
    } else if (TDataSet *set = DataSet()) {
        set->Next();
        if (set->Eof())
            DataEnd = true;
    } else {
        DataEnd = true;
    }
    ++RecordsDone;
}

void TVynPage::DataNext()
{
    if (DataRange == drSingleRecord) {
        DataEnd = true;
    } else {
        // A move that fails (the skip handler or the data set raising) has not moved the walk
        // on: going on would print the same record again, ending would drop the rest unsaid.
        // What it raises fails the run. A filter that raises is reported, and the walk goes on
        // with the record reached.
        bool filterFailed = false;
        auto accepted = [&] { return VynFilter([this] { return AcceptRecord(); }, filterFailed); };
        DataSkip();
        while (!DataEnd && !accepted())
            DataSkip();
        if (!DataEnd && !filterFailed)
            AfterDataSkip();
    }
    VynProcessMessages();
    if (RecordCount > 0) {
        PercentDone = static_cast<float>(RecordsDone) / static_cast<float>(RecordCount) * 100.0f;
        if (PercentDone >= 100.0f)
            PercentDone = 99.0f;
    }
}

void TVynPage::DataFinish()
{
    RecordsDone = RecordCount;
    try {
        if (OnDataFinish)
            OnDataFinish(this);
        else if (DataSet() && CloseDataSet)
            DataSet()->Close();
    } catch (const std::exception &e) {
        VynHandleException(e);
    } catch (...) {
        VynHandleUnknownException(); // the pass still ends: variables, writer, data sets
    }
}

void TVynPage::PrintNextRecord()
{
    if (InRecordStep)
        return;
    InRecordStep = true;
    struct TLeave {
        bool &Flag;
        ~TLeave() { Flag = false; }
    } leave{InRecordStep};
    try {
        TVynLevel *detailLevel = Detail ? Detail->Updatelevel() : nullptr;
        if (FirstRecordPending) {
            FirstRecordPending = false;
        } else {
            UpdateLevel(detailLevel);
            int broken = -1;
            for (size_t i = 0; i < FGroups.size(); ++i)
                if (FGroups[i]->CheckBroken()) {
                    broken = static_cast<int>(i);
                    break;
                }
            RestoreLevel(detailLevel);
            if (broken >= 0) {
                PrintGroupFooters(broken);
                EnterLevel(detailLevel);
                PrintGroupHeaders(broken);
                LeaveLevel(detailLevel);
                RestoreLevel(detailLevel);
            }
        }
        if (!DataEnd) {
            if (!Output)
                UpdateStatus(vsGenerating);
            PrintBandTree(Detail);
            if (!Stopped)
                DataNext();
        }
        Generating = !(DataEnd || Stopped);
    } catch (...) {
        Generating = false; // the run fails with what was raised (TVynReport::Run)
        throw;
    }
}

} // namespace qel
