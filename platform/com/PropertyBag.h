// A property bag of named string values, as a container fills one from the PARAM elements of
// an object tag and hands it to IPersistPropertyBag::Load.
//
// Names compare without case. Reading a name the bag does not hold fails with E_INVALIDARG
// and leaves the value untouched. Made with Create; freed by its last Release.
#pragma once

#include "platform/com/ComObject.h"
#include "platform/com/OleInterfaces.h"

#include <map>

namespace qel
{

class TPropertyBag : public TComObject, public IPropertyBag
{
public:
    static TComPtr<TPropertyBag> Create() { return TComPtr<TPropertyBag>(new TPropertyBag); }
    QEL_COM_UNKNOWN

    HRESULT Read(const WideString &name, TVariant &value, IErrorLog *log) override;
    HRESULT Write(const WideString &name, const TVariant &value) override;

    void Set(const std::string &utf8Name, const std::string &utf8Value);
    int Count() const { return static_cast<int>(FValues.size()); }

protected:
    IUnknown *InterfaceFor(const TIID &iid) override;

private:
    TPropertyBag() = default;
    static WideString Key(const WideString &name);
    std::map<WideString, TVariant> FValues; // by lower-cased name
};

} // namespace qel
