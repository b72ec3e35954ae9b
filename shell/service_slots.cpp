#include <shell/service_slots.h>

namespace varnel::shell {

// Only tests use this: the program itself binds the slots by name from the loaded
// libraries (binding.h), so that it has no link-time dependency on them.
void bind_linked_services(ServiceSlots& slots) {
    slots.Filebox = &::Filebox;
    slots.set_chosen_object = &::set_chosen_object;
    slots.Sort_a_Cardfile = &::Sort_a_Cardfile;
    slots.Compact_a_Cardfile = &::Compact_a_Cardfile;
    slots.PrintBox = &::PrintBox;
    slots.Initialize_Printer = &::Initialize_Printer;
    slots.Start_Print_Document = &::Start_Print_Document;
    slots.End_Print_Document = &::End_Print_Document;
    slots.Print_a_Card = &::Print_a_Card;
    slots.get_the_date = &::get_the_date;
    slots.assemble_date = &::assemble_date;
    slots.Load_Sound = &::Load_Sound;
    slots.Play_Loaded_sound = &::Play_Loaded_sound;
    slots.Eject_Loaded_Sound = &::Eject_Loaded_Sound;
    slots.copy_text_from_text = &::copy_text_from_text;
    slots.Text_to____2_Billion = &::Text_to____2_Billion;
    slots.Text_to____32767 = &::Text_to____32767;
    slots.Copy_a_File = &::Copy_a_File;
    slots.Clear_a_List = &::Clear_a_List;
}

}  // namespace varnel::shell
