// Definition text from outside: parsing and reading give an error or a tree, never a crash.
#include "DefinitionFixtures.h"
#include "platform/classes/Definition.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    using namespace qel;
    static bool registered = (test::RegisterTestClasses(), true);
    (void)registered;
    AnsiString text(reinterpret_cast<const char *>(data), size);
    try {
        TMethodTable methods;
        methods.Add<TNotifyEvent>("Clicked", [](TObject *) {});
        TReadOptions options;
        options.Methods = &methods;
        std::unique_ptr<TComponent> root = CreateFromDefinition(text, options);
        AnsiString again = WriteComponentText(*root);
        (void)again;
    } catch (const Exception &) {
    }
    return 0;
}
