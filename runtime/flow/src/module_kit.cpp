#include <varnel/flow/module_kit.h>

#include <utility>

#include <varnel/windows.h>

namespace varnel::flow {

LoadedModule::LoadedModule(std::string name, const BindingTable& table, CardSet cards)
    : LoadedModule(std::move(name), table, std::move(cards), own_) {}

LoadedModule::LoadedModule(std::string name, const BindingTable& table, CardSet cards, Module& into)
    : bound_(table), module_(into), name_(std::move(name)) {
    module_.bbx = bound_.services();
    module_.cards = std::move(cards);
}

bool LoadedModule::enter(WindowId parent) {
    if (!bound_.bound()) return false;
    set_current_window(parent);
    offer_module_cards(name_, module_.cards);
    return true;
}

}  // namespace varnel::flow
