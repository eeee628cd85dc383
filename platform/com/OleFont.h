// A minimal OLE font object (IFontDisp): face name, size in points, bold, italic, reached by
// dispatch ("Name", "Size", "Bold", "Italic"). A control hands one out for its Font property
// and reads one back when a container sets it. Made with Create; freed by its last Release.
#pragma once

#include "platform/com/ComObject.h"
#include "platform/com/TypeLib.h"

namespace qel
{

struct TOleFontDesc {
    std::string Name = "Arial"; // UTF-8
    int Size = 8;               // points
    bool Bold = false;
    bool Italic = false;
    bool operator==(const TOleFontDesc &) const = default;
};

class TOleFont : public TComObject, public IDispatch
{
public:
    static TComPtr<TOleFont> Create(const TOleFontDesc &desc);
    QEL_COM_UNKNOWN

    HRESULT GetTypeInfoCount(uint32_t *count) override;
    HRESULT GetTypeInfo(uint32_t index, const TInterfaceInfo **info) override;
    HRESULT GetIDsOfNames(const std::vector<WideString> &names, std::vector<TDispID> &ids) override;
    HRESULT Invoke(TDispID id, uint16_t flags, TDispParams &params, TVariant *result,
                   TExcepInfo *excepInfo) override;

    const TOleFontDesc &Desc() const { return FDesc; }

protected:
    IUnknown *InterfaceFor(const TIID &iid) override;

private:
    explicit TOleFont(const TOleFontDesc &desc);
    TOleFontDesc FDesc;
    TDispatchTable FTable;
};

// Reads a font's description through dispatch from any font object; false when it is not one.
bool ReadFontDesc(IDispatch *font, TOleFontDesc &desc);

} // namespace qel
