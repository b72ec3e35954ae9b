#pragma once

#include <varnel/bbx.h>

namespace varnel::shell {

// The program-wide slots of the services the main program calls, one per procedure of
// its binding table. Start-up fills them by name from BBXLIB and bbxpwr (binding.h);
// unit tests fill them from the linked libraries (bind_linked_services).
struct ServiceSlots {
    // BBXLIB, in binding-table order
    decltype(&::Filebox) Filebox = nullptr;
    decltype(&::set_chosen_object) set_chosen_object = nullptr;
    decltype(&::Sort_a_Cardfile) Sort_a_Cardfile = nullptr;
    decltype(&::Compact_a_Cardfile) Compact_a_Cardfile = nullptr;
    decltype(&::PrintBox) PrintBox = nullptr;
    decltype(&::Initialize_Printer) Initialize_Printer = nullptr;
    decltype(&::Start_Print_Document) Start_Print_Document = nullptr;
    decltype(&::End_Print_Document) End_Print_Document = nullptr;
    decltype(&::Print_a_Card) Print_a_Card = nullptr;
    decltype(&::get_the_date) get_the_date = nullptr;
    decltype(&::assemble_date) assemble_date = nullptr;
    decltype(&::Load_Sound) Load_Sound = nullptr;
    decltype(&::Play_Loaded_sound) Play_Loaded_sound = nullptr;
    decltype(&::Eject_Loaded_Sound) Eject_Loaded_Sound = nullptr;
    decltype(&::copy_text_from_text) copy_text_from_text = nullptr;
    decltype(&::Text_to____2_Billion) Text_to____2_Billion = nullptr;
    decltype(&::Text_to____32767) Text_to____32767 = nullptr;
    // bbxpwr
    decltype(&::Copy_a_File) Copy_a_File = nullptr;
    decltype(&::Clear_a_List) Clear_a_List = nullptr;
};

// Fills every slot from the BBXLIB and bbxpwr the caller is linked with (tests).
void bind_linked_services(ServiceSlots& slots);

}  // namespace varnel::shell
