/*
 * Exercises the COM layer through small test objects: TCounter is a dispatch object over a
 * four-member table, and TContainer exposes a single connection point. The tests cover factory
 * creation and server object counts, name and identifier dispatch with argument checks, SafeCall's
 * error codes, variant coercion, single-sink connection points, property bag lookups, the font
 * object, and the text dump of a type library. CounterInfo's table is shared by TCounter's
 * dispatch table and the dump test, so changing its members changes the expectations of both.
 */
#include "platform/com/ClassFactory.h"
#include "platform/com/ConnectionPoint.h"
#include "platform/com/OleFont.h"
#include "platform/com/PropertyBag.h"
#include "platform/com/TypeLib.h"

#include <gtest/gtest.h>

using namespace qel;

namespace
{

// A dispatch object with one property and one method, over a small table.
const TInterfaceInfo &CounterInfo()
{
    // Built once on first use and kept static, so the TDispatchTable in each TCounter can refer to
    // it for the object's whole lifetime.
    static const TInterfaceInfo info = [] {
        TInterfaceInfo i;
        i.Name = "ICounter";
        i.IID = GuidOf("{11111111-2222-3333-4444-555555555555}");
        i.Flags = tfDual | tfOleAutomation;
        i.Help = "Counter";
        // The getter and setter share dispatch id 1 and differ only in kind; Add is hidden, and
        // Bump takes a short by reference.
        i.Members = {
            {1, "Value", mkPropGet, {{"Value", VT_I4, "long"}}, false},
            {1, "Value", mkPropPut, {{"Value", VT_I4, "long"}}, false},
            {2, "Add", mkMethod, {{"amount", VT_I2, "short"}, {"text", VT_BSTR, "BSTR"}}, true},
            {3, "Bump", mkMethod, {{"Key", VT_BYREF | VT_I2, "short"}}, false},
        };
        return i;
    }();
    return info;
}

class TCounter : public TComObject, public IDispatch
{
public:
    TCounter() : FTable(CounterInfo())
    {
        // The getter's handler writes straight through r, which Invoke never passes as null.
        FTable.Bind(1, mkPropGet, [this](TDispParams &, TVariant *r) {
            *r = TVariant::I4(Value);
            return S_OK;
        });
        FTable.Bind(1, mkPropPut, [this](TDispParams &p, TVariant *) {
            Value = p.Args[0].IntVal;
            return S_OK;
        });
        // Runs its body under SafeCall, so a thrown Exception becomes a failing code with the
        // error text recorded for Invoke to report. Args arrive already coerced: Args[0] to VT_I2
        // and Args[1] to VT_BSTR.
        FTable.Bind(2, mkMethod, [this](TDispParams &p, TVariant *) {
            return SafeCall([&] {
                if (p.Args[1].StrVal == u"fail")
                    throw Exception("asked to fail");
                Value += p.Args[0].IntVal;
            });
        });
        // Adds one to the caller's short through the reference pointer that Invoke has checked to
        // be non-null.
        FTable.Bind(3, mkMethod, [](TDispParams &p, TVariant *) {
            *p.Args[0].RefI2 += 1;
            return S_OK;
        });
    }
    QEL_COM_UNKNOWN
    HRESULT GetTypeInfoCount(uint32_t *c) override { *c = 1; return S_OK; }
    HRESULT GetTypeInfo(uint32_t, const TInterfaceInfo **i) override { *i = &CounterInfo(); return S_OK; }
    HRESULT GetIDsOfNames(const std::vector<WideString> &n, std::vector<TDispID> &ids) override
    {
        return FTable.GetIDsOfNames(n, ids);
    }
    HRESULT Invoke(TDispID id, uint16_t f, TDispParams &p, TVariant *r, TExcepInfo *e) override
    {
        return FTable.Invoke(id, f, p, r, e);
    }
    int Value = 0;

protected:
    // Only IUnknown, IDispatch and the table's own IID are answered, so a request for any other
    // interface gives no pointer.
    IUnknown *InterfaceFor(const TIID &iid) override
    {
        if (iid == IID_IUnknown || iid == IID_IDispatch || iid == CounterInfo().IID)
            return static_cast<IDispatch *>(this);
        return nullptr;
    }

private:
    TDispatchTable FTable;
};

} // namespace

TEST(Com, ObjectsCountUntilTheLastReleaseAndFactoryLocks)
{
    int before = ComServer().ObjectCount();
    TComObjectFactory factory(GuidOf("{11111111-0000-0000-0000-000000000001}"), "T.Counter",
                              "Counter", [](const TIID &iid, void **obj) {
                                  // The object holds one reference only while QueryInterface runs:
                                  // when the query succeeds its reference keeps the object, and
                                  // when it fails the release frees it again.
                                  auto *c = new TCounter;
                                  c->ObjAddRef();
                                  HRESULT hr = c->QueryInterface(iid, obj);
                                  c->ObjRelease();
                                  return hr;
                              });
    void *raw = nullptr;
    // Passing the factory itself as the outer object asks for aggregation, which this factory
    // refuses.
    EXPECT_EQ(factory.CreateInstance(&factory, IID_IDispatch, &raw), CLASS_E_NOAGGREGATION);
    EXPECT_EQ(factory.CreateInstance(nullptr, IID_IConnectionPoint, &raw), E_NOINTERFACE);
    EXPECT_EQ(raw, nullptr);
    // The refused query created an object and freed it again, so the server's count is back where
    // it started.
    EXPECT_EQ(ComServer().ObjectCount(), before); // the refused object is gone again
    ASSERT_EQ(factory.CreateInstance(nullptr, IID_IDispatch, &raw), S_OK);
    auto d = TComPtr<IDispatch>::Attach(static_cast<IDispatch *>(raw));
    EXPECT_EQ(ComServer().ObjectCount(), before + 1);
    EXPECT_FALSE(ComServer().CanUnloadNow());
    // Dropping the only reference frees the object and lowers the count; a server lock alone then
    // still blocks unloading.
    d.Reset();
    EXPECT_EQ(ComServer().ObjectCount(), before);
    factory.LockServer(true);
    EXPECT_FALSE(ComServer().CanUnloadNow());
    factory.LockServer(false);
    EXPECT_TRUE(ComServer().CanUnloadNow());
}

TEST(Com, DispatchByNameAndIdentifierChecksArguments)
{
    TComPtr<TCounter> c(new TCounter);
    std::vector<TDispID> ids;
    // Resolves Add's id 2 first, then "TEXT" to position 1 and "amount" to position 0, regardless
    // of case.
    ASSERT_EQ(c->GetIDsOfNames({u"aDD", u"TEXT", u"amount"}, ids), S_OK);
    EXPECT_EQ(ids, (std::vector<TDispID>{2, 1, 0}));
    EXPECT_EQ(c->GetIDsOfNames({u"Nope"}, ids), DISP_E_UNKNOWNNAME);
    EXPECT_EQ(ids[0], DISPID_UNKNOWN);

    // The string "40" is coerced to VT_I4 for the setter, giving Value 40; Add then coerces I4(2)
    // to a short, making 42.
    TDispParams put{{TVariant::Str(u"40")}}; // coerced to a 32-bit integer
    EXPECT_EQ(c->Invoke(1, DISPATCH_PROPERTYPUT, put, nullptr, nullptr), S_OK);
    TDispParams add{{TVariant::I4(2), TVariant::Str(u"x")}};
    EXPECT_EQ(c->Invoke(2, DISPATCH_METHOD, add, nullptr, nullptr), S_OK);
    TDispParams none;
    TVariant r;
    // No method has id 1, so the combined flags fall through to the getter, which takes no
    // arguments.
    ASSERT_EQ(c->Invoke(1, DISPATCH_METHOD | DISPATCH_PROPERTYGET, none, &r, nullptr), S_OK);
    EXPECT_EQ(r.vt, VT_I4);
    EXPECT_EQ(r.IntVal, 42);

    // Add needs two arguments; 70000 does not fit a short and "abc" is not a number. Bump's
    // argument lacks VT_BYREF, id 9 is not in the table, and a put-by-reference on id 1 reaches
    // the plain setter.
    struct Case {
        TDispID id;
        uint16_t flags;
        std::vector<TVariant> args;
        HRESULT expected;
    } cases[] = {
        {2, DISPATCH_METHOD, {TVariant::I4(1)}, DISP_E_BADPARAMCOUNT},
        {2, DISPATCH_METHOD, {TVariant::I4(70000), TVariant::Str(u"")}, DISP_E_TYPEMISMATCH},
        {2, DISPATCH_METHOD, {TVariant::Str(u"abc"), TVariant::Str(u"")}, DISP_E_TYPEMISMATCH},
        {3, DISPATCH_METHOD, {TVariant::I2(1)}, DISP_E_TYPEMISMATCH}, // not by reference
        {9, DISPATCH_METHOD, {}, DISP_E_MEMBERNOTFOUND},
        {1, DISPATCH_PROPERTYPUTREF, {TVariant::I4(1)}, S_OK}, // falls back to the setter
    };
    for (auto &k : cases) {
        TDispParams p{k.args};
        EXPECT_EQ(c->Invoke(k.id, k.flags, p, nullptr, nullptr), k.expected) << k.id;
    }

    // A failing body reports through the exception information.
    TDispParams failing{{TVariant::I2(1), TVariant::Str(u"fail")}};
    // The body throws, SafeCall turns that into E_UNEXPECTED with the message as the last error
    // text, and Invoke hands both back through e.
    TExcepInfo e;
    EXPECT_EQ(c->Invoke(2, DISPATCH_METHOD, failing, nullptr, &e), DISP_E_EXCEPTION);
    EXPECT_EQ(e.Code, E_UNEXPECTED);
    EXPECT_EQ(e.Description, u"asked to fail");

    // Bump adds one to the short, so 'a' becomes 'b'.
    int16_t key = 'a';
    TDispParams bump{{TVariant::ByRefI2(&key)}};
    EXPECT_EQ(c->Invoke(3, DISPATCH_METHOD, bump, nullptr, nullptr), S_OK);
    EXPECT_EQ(key, 'b');
}

TEST(Com, SafeCallTurnsExceptionsIntoCodes)
{
    // Exceptions that carry a code keep it; other exceptions give E_UNEXPECTED. Either way the
    // message becomes the last error text.
    EXPECT_EQ(SafeCall([] {}), S_OK);
    EXPECT_EQ(SafeCall([] { throw EOleSysError("denied", E_ACCESSDENIED); }), E_ACCESSDENIED);
    EXPECT_EQ(LastErrorText(), "denied");
    EXPECT_EQ(SafeCall([] { throw std::runtime_error("boom"); }), E_UNEXPECTED);
    EXPECT_EQ(LastErrorText(), "boom");
}

TEST(Com, VariantCoercion)
{
    // A true boolean becomes -1 and a value that does not fit the target type fails. Strings must
    // be whole numbers, so "12x" and "" fail, and an empty variant cannot become an integer.
    struct Case {
        TVariant in;
        uint16_t to;
        HRESULT hr;
        int32_t intVal;
    } cases[] = {
        {TVariant::I4(5), VT_I2, S_OK, 5},
        {TVariant::I4(40000), VT_I2, DISP_E_TYPEMISMATCH, 0},
        {TVariant::Bool(true), VT_I4, S_OK, -1},
        {TVariant::Str(u"-12"), VT_I4, S_OK, -12},
        {TVariant::Str(u"12x"), VT_I4, DISP_E_TYPEMISMATCH, 0},
        {TVariant::Str(u""), VT_I2, DISP_E_TYPEMISMATCH, 0},
        {TVariant::I2(0), VT_BOOL, S_OK, 0},
        {TVariant(), VT_I4, DISP_E_TYPEMISMATCH, 0},
    };
    for (auto &k : cases) {
        TVariant v = k.in;
        EXPECT_EQ(VariantChangeType(v, k.to), k.hr);
        // Conversions to VT_BOOL are only checked for their return code.
        if (k.hr == S_OK && k.to != VT_BOOL) {
            EXPECT_EQ(v.IntVal, k.intVal);
        }
    }
    TVariant n = TVariant::I4(7);
    ASSERT_EQ(VariantChangeType(n, VT_BSTR), S_OK);
    EXPECT_EQ(n.StrVal, u"7");
}

namespace
{

class TContainer : public TComObject, public IConnectionPointContainer
{
public:
    TContainer() : Point(*this, GuidOf("{11111111-0000-0000-0000-0000000000EE}")) {}
    QEL_COM_UNKNOWN
    HRESULT FindConnectionPoint(const TIID &iid, IConnectionPoint **p) override
    {
        // Only the point's own IID is found; the caller gets the point with an added reference.
        if (iid != Point.IID())
            return CONNECT_E_NOCONNECTION;
        Point.AddRef();
        *p = &Point;
        return S_OK;
    }
    TConnectionPoint Point;

protected:
    IUnknown *InterfaceFor(const TIID &iid) override
    {
        return iid == IID_IUnknown || iid == IID_IConnectionPointContainer
                   ? static_cast<IConnectionPointContainer *>(this)
                   : nullptr;
    }
};

} // namespace

TEST(Com, ConnectionPointHoldsOneSink)
{
    TComPtr<TContainer> c(new TContainer);
    // Starts at a non-null value so that the sink change to null on Unadvise can be told apart
    // from no call at all.
    IDispatch *seen = reinterpret_cast<IDispatch *>(1);
    c->Point.OnSinkChange = [&](IDispatch *s) { seen = s; };
    TComPtr<IConnectionPoint> point;
    ASSERT_EQ(c->FindConnectionPoint(c->Point.IID(), reinterpret_cast<IConnectionPoint **>(point.Out())), S_OK);
    TComPtr<TCounter> sink(new TCounter), other(new TCounter);
    uint32_t cookie = 0, cookie2 = 0;
    ASSERT_EQ(point->Advise(static_cast<IDispatch *>(sink.Get()), &cookie), S_OK);
    EXPECT_EQ(seen, static_cast<IDispatch *>(sink.Get()));
    // The point holds one sink, so a second Advise is refused while the first is connected.
    EXPECT_EQ(point->Advise(static_cast<IDispatch *>(other.Get()), &cookie2), CONNECT_E_ADVISELIMIT);
    // A cookie that names no connection is refused and leaves the current sink in place.
    EXPECT_EQ(point->Unadvise(cookie + 1), CONNECT_E_NOCONNECTION);
    EXPECT_EQ(point->Unadvise(cookie), S_OK);
    EXPECT_EQ(seen, nullptr);
    EXPECT_EQ(sink->RefCount(), 1u); // the point let go of it
}

TEST(Com, PropertyBagNamesIgnoreCaseAndMissingValuesFail)
{
    // A value stored under "SRC" is read back under "src".
    auto bag = TPropertyBag::Create();
    bag->Set("SRC", "http://x/a.qel");
    TVariant v;
    ASSERT_EQ(bag->Read(u"src", v, nullptr), S_OK);
    EXPECT_EQ(v.StrVal, u"http://x/a.qel");
    TVariant missing = TVariant::I4(3);
    // A missing name fails with E_INVALIDARG and leaves the caller's variant unchanged, still
    // holding 3.
    EXPECT_EQ(bag->Read(u"other", missing, nullptr), E_INVALIDARG);
    EXPECT_EQ(missing.IntVal, 3);
}

TEST(Com, FontObjectByDispatch)
{
    // A description made with a non-ASCII face name reads back equal through ReadFontDesc.
    auto font = TOleFont::Create({"新細明體", 12, true, false});
    TOleFontDesc d;
    ASSERT_TRUE(ReadFontDesc(font.Get(), d));
    EXPECT_EQ(d, (TOleFontDesc{"新細明體", 12, true, false}));
    TDispParams size{{TVariant::I4(0)}};
    // Dispatch id 2 set to 0 is refused with E_INVALIDARG, and ReadFontDesc on a null font returns
    // false.
    EXPECT_EQ(font->Invoke(2, DISPATCH_PROPERTYPUT, size, nullptr, nullptr), E_INVALIDARG);
    EXPECT_FALSE(ReadFontDesc(nullptr, d));
}

TEST(Com, TypeLibraryDump)
{
    TTypeLibInfo lib;
    lib.Name = "Lib";
    lib.Help = "Lib Library";
    lib.Guid = GuidOf("{11111111-0000-0000-0000-000000000000}");
    lib.LocaleID = 1033;
    lib.Imports = {"stdole2.tlb"};
    lib.Enums = {{"TxE", GuidOf("{11111111-0000-0000-0000-000000000002}"), {{"eA", 0}, {"eB", 1}}}};
    lib.Interfaces = {&CounterInfo()};
    lib.CoClasses = {{"Counter", GuidOf("{11111111-0000-0000-0000-000000000003}"),
                      cfCanCreate | cfControl, "Counter", "ICounter", "ICounterEvents"}};
    // The expected text follows DumpTypeLibrary's layout exactly: interface flags in fixed order,
    // "hidden" after Add, "short* Key" for the by-reference parameter, and the default versions
    // printed as 1.0.
    EXPECT_EQ(DumpTypeLibrary(lib),
              "library Lib {11111111-0000-0000-0000-000000000000} version 1.0 lcid 1033 help \"Lib Library\"\n"
              "  importlib stdole2.tlb\n"
              "enum TxE {11111111-0000-0000-0000-000000000002}\n"
              "  eA = 0\n"
              "  eB = 1\n"
              "interface ICounter {11111111-2222-3333-4444-555555555555} dual oleautomation help \"Counter\"\n"
              "  1 propget Value(long Value)\n"
              "  1 propput Value(long Value)\n"
              "  2 method Add(short amount, BSTR text) hidden\n"
              "  3 method Bump(short* Key)\n"
              "coclass Counter {11111111-0000-0000-0000-000000000003} cancreate control help \"Counter\"\n"
              "  default ICounter\n"
              "  default source ICounterEvents\n");
}
