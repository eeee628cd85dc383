// A list of text lines, as the class library's string list.
//
// Streams as the custom property "Strings", a list of quoted lines, written only when the list
// holds any. Text forms join lines with CR LF; loading text splits at CR LF, LF or CR.
#pragma once

#include "platform/classes/ClassInfo.h"
#include "platform/classes/Stream.h"

#include <vector>

namespace qel
{

class TStringList : public TPersistent
{
    QEL_CLASS_INFO()
public:
    TStringList() = default;

    int Count() const { return static_cast<int>(FLines.size()); }
    const AnsiString &operator[](int index) const; // raises EListError outside 0..Count-1
    void Add(const AnsiString &line) { FLines.push_back(line); }
    void Clear() { FLines.clear(); }
    const std::vector<AnsiString> &Lines() const { return FLines; }

    AnsiString Text() const; // every line followed by CR LF
    void SetText(const AnsiString &text);
    void LoadFromStream(TStream &stream); // from the stream's position to its end
    void SaveToStream(TStream &stream) const;

    void Assign(const TPersistent &source) override;
    void DefineProperties(TFiler &filer) override;

private:
    std::vector<AnsiString> FLines;
};

} // namespace qel
