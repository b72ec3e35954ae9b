#pragma once

#include <cstdint>
#include <string>

#include <varnel/card.h>
#include <varnel/cardfile.h>
#include <varnel/host.h>
#include <varnel/text_list.h>

// The procedures that the service library BBXLIB and the utility pack bbxpwr export, by
// these names, for programs to bind at start-up. Every one takes the calling window last
// and returns a status (status.h).
extern "C" {
// BBXLIB
int Filebox(int kind, const std::string& title, const std::string& mask, int capacity,
            std::string& name, varnel::WindowId window);
int set_chosen_object(varnel::Card& card, const std::string& object, varnel::Event& event,
                      varnel::WindowId window);
int Sort_a_Cardfile(varnel::Cardfile& file, const varnel::TextList& keys, int option,
                    varnel::WindowId window);
int Compact_a_Cardfile(varnel::Cardfile& file, const std::string& name, varnel::WindowId window);
int PrintBox(std::string& first, std::string& second, varnel::WindowId window);
int Initialize_Printer(varnel::WindowId window);
int Start_Print_Document(const std::string& name, varnel::WindowId window);
int End_Print_Document(varnel::WindowId window);
int Print_a_Card(const varnel::Card& card, varnel::Cardfile& file, int option, int page_mode,
                 int reserved, varnel::WindowId window);
int Set_Printer_Font(const std::string& font, varnel::WindowId window);
int get_the_date(int& month, int& day, int& year, int& weekday, varnel::WindowId window);
int assemble_date(int month, int day, int year, int weekday, int format, int reserved,
                  std::string& text, varnel::WindowId window);
int Load_Sound(const std::string& file, int& sound, varnel::WindowId window);
int Play_Loaded_sound(int sound, varnel::WindowId window);
int Wait_For_Completed_Sound(varnel::WindowId window);
int Eject_Loaded_Sound(int sound, varnel::WindowId window);
int copy_text_from_text(const std::string& source, int start, int capacity, std::string& target,
                        int target_start, int count, varnel::WindowId window);
int compare_text_to_text(const std::string& a, int start_a, const std::string& b, int start_b,
                         int count, int one, int& result, varnel::WindowId window);
int Text_to____2_Billion(const std::string& text, int start, std::int32_t& number,
                         varnel::WindowId window);
int Text_to____32767(const std::string& text, int start, std::int16_t& number,
                     varnel::WindowId window);
int Find_First_File(const std::string& path, int reserved, int capacity, std::string& name,
                    varnel::WindowId window);
int Sort_a_List(int seven, varnel::Card& card, const std::string& list, int two,
                varnel::WindowId window);
int GET_TEXT_OBJECT_LENGTH(const std::string& text, int& length, varnel::WindowId window);
int GET_CHARACTER_S_VALUE(int capacity, const std::string& text, int position, int& code,
                          varnel::WindowId window);
int create_text_list(varnel::TextList& list, int count, varnel::WindowId window);
int set_list_item(varnel::Card& card, const std::string& list, int index, const std::string& text,
                  varnel::WindowId window);
int get_list_selection(const varnel::Card& card, const std::string& list, int& index, int& count,
                       varnel::WindowId window);
int remove_list_item(varnel::Card& card, const std::string& list, int index,
                     varnel::WindowId window);

// bbxpwr
int Copy_a_File(const std::string& from, const std::string& to, varnel::WindowId window);
int Clear_a_List(varnel::Card& card, const std::string& list, varnel::WindowId window);
}
