// COM classes registered for a test in the test prefix's HKEY_CLASSES_ROOT,
// as an installed program registers them; what was registered before under
// the same class (a system class a stand-in takes over) is put back when
// the object goes. Tests that use these hold the corvanta_instance lock, so
// no other program of the suite meets a stand-in by surprise.
#pragma once

#include <string>

class E2eComClass {
  public:
    // Registers an apartment-threaded in-process server for clsid (in braces),
    // with progId naming it when one is given.
    E2eComClass(const std::wstring& clsid, const std::wstring& dllPath, const std::wstring& progId = std::wstring());
    ~E2eComClass() { Unregister(); }
    E2eComClass(const E2eComClass&) = delete;
    E2eComClass& operator=(const E2eComClass&) = delete;

    bool Ok() const { return registered_; }
    // Removes the ProgID and the class, and restores an earlier server.
    void Unregister();

  private:
    std::wstring clsid_, progId_;
    bool registered_ = false;
    bool hadServer_ = false;  // the class had a server before ours
    std::wstring oldServer_, oldThreading_;
};
