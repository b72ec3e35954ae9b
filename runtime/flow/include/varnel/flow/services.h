#pragma once

#include <string_view>

#include <varnel/bbx.h>

// The services a flow calls, bound by name from BBXLIB and bbxpwr. This list is the one
// place a service is named: the slots, binding by name and the linked binding of tests
// are all made from it.
#define VARNEL_BBXLIB_SERVICES(X) \
    X(Filebox)                    \
    X(set_chosen_object)          \
    X(Sort_a_Cardfile)            \
    X(Compact_a_Cardfile)         \
    X(PrintBox)                   \
    X(Initialize_Printer)         \
    X(Start_Print_Document)       \
    X(End_Print_Document)         \
    X(Print_a_Card)               \
    X(Set_Printer_Font)           \
    X(get_the_date)               \
    X(assemble_date)              \
    X(Load_Sound)                 \
    X(Play_Loaded_sound)          \
    X(Wait_For_Completed_Sound)   \
    X(Eject_Loaded_Sound)         \
    X(copy_text_from_text)        \
    X(compare_text_to_text)       \
    X(Text_to____2_Billion)       \
    X(Text_to____32767)           \
    X(Find_First_File)            \
    X(Sort_a_List)                \
    X(GET_TEXT_OBJECT_LENGTH)     \
    X(GET_CHARACTER_S_VALUE)

#define VARNEL_BBXPWR_SERVICES(X) \
    X(Copy_a_File)                \
    X(Clear_a_List)

#define VARNEL_SERVICES(X)    \
    VARNEL_BBXLIB_SERVICES(X) \
    VARNEL_BBXPWR_SERVICES(X)

namespace varnel::flow {

// One slot per service, named and typed as the library exports it. A module binds the
// services of its own binding table; the slots it does not name stay empty.
struct Services {
#define VARNEL_SERVICE_SLOT(name) decltype(&::name) name = nullptr;
    VARNEL_SERVICES(VARNEL_SERVICE_SLOT)
#undef VARNEL_SERVICE_SLOT
};

// Puts address into the slot of the service named name (the exact spelling of the list).
// False when no service has that name.
bool set_service(Services& services, std::string_view name, void* address);

// True when name is the name of a service of the list.
bool is_service(std::string_view name);

// The option passed to Sort_a_Cardfile: the main program passes 2, report modules 0.
namespace sort_option {
inline constexpr int main_program = 2;
inline constexpr int report_module = 0;
}  // namespace sort_option

}  // namespace varnel::flow
