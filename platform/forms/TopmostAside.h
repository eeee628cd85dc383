// Forms on the topmost band (stay-on-top dialogs) step off it while a dialog or message box of
// their own shows, so that it comes above them instead of under them, where it could not be
// reached.
#pragma once

#include <initializer_list>
#include <memory>
#include <vector>

namespace qel
{

class TForm;

// Takes the given forms that stay on top off the topmost band for its lifetime (null forms are
// skipped); each stays where it is and still shown (its modal loop goes on), and returns to the
// band after, unless it was freed meanwhile.
class TTopmostAside
{
public:
    explicit TTopmostAside(std::initializer_list<TForm *> forms);
    ~TTopmostAside();
    TTopmostAside(const TTopmostAside &) = delete;
    TTopmostAside &operator=(const TTopmostAside &) = delete;

private:
    std::vector<std::weak_ptr<TForm *>> FLowered;
};

} // namespace qel
