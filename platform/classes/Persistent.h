// Persistent objects: what a stored report definition is made of.
//
// A TPersistent describes its published properties through its class's property table
// (ClassInfo(), see ClassInfo.h) and may stream further properties of its own from
// DefineProperties, which the definition reader and writer call with a TFiler. Assign copies
// another object's state; the default raises EConvertError ("Cannot assign a X to a Y"), as the
// class library's default assignment does.
//
// Event handler names: an event property bound by the reader keeps the handler's name here, so
// that writing the definition again names the same handler.
#pragma once

#include "platform/classes/Stream.h"
#include "platform/rtl/AnsiString.h"
#include "platform/rtl/Exceptions.h"

#include <cstdint>
#include <functional>
#include <map>
#include <vector>

namespace qel
{

class TObject
{
public:
    virtual ~TObject() = default;
};

// Failures of component names, class lookups and definition text.
class EComponentError : public Exception
{
public:
    using Exception::Exception;
};
class EClassNotFound : public Exception
{
public:
    using Exception::Exception;
};
class EParserError : public Exception
{
public:
    using Exception::Exception;
};

class TClassInfo;
class TReader;
class TWriter;

// The stand-in for the class library's filer as DefineProperties sees it. Reading calls the read
// procedure of a property the definition holds; writing calls the write procedure when hasData.
class TFiler
{
public:
    virtual ~TFiler() = default;
    virtual void DefineProperty(const AnsiString &name, const std::function<void(TReader &)> &read,
                                const std::function<void(TWriter &)> &write, bool hasData) = 0;
    // Binary properties are stored as hexadecimal bytes.
    virtual void DefineBinaryProperty(const AnsiString &name,
                                      const std::function<void(TStream &)> &read,
                                      const std::function<void(TStream &)> &write,
                                      bool hasData) = 0;
};

class TPersistent : public TObject
{
public:
    TPersistent() = default;
    TPersistent(const TPersistent &) = delete;
    TPersistent &operator=(const TPersistent &) = delete;

    virtual const TClassInfo *ClassInfo() const;
    static const TClassInfo &StaticClassInfo();
    AnsiString ClassName() const;
    bool InheritsFrom(const TClassInfo &info) const;

    virtual void Assign(const TPersistent &source);
    virtual void DefineProperties(TFiler &) {}

    // Handler names of bound event properties, by property name.
    std::map<AnsiString, AnsiString> EventHandlerNames;
};

} // namespace qel
