// The music library's and the deck lists' handlers connected to their controls, and the
// settings of the playlist dialogs.

#include "ui/UMIXER.h"

namespace turnova {

// Connects the controls of the library, the deck lists and the playlist buttons to this form's
// methods, and gives the four playlist dialogs their fixed settings. Each connection goes through
// one local wrapper that hands the call to run_handler, so no handler has to catch its own errors.
// The controls are reached through pointers, so they must all be built before this runs.
void Tform_mixer::connectLibraryHandlers() {
  // Wraps a handler of any signature so that an error leaving it is shown and the program
  // goes on.
  const auto on = [this](auto method) {
    // The method pointer is captured by value because the returned closure outlives this call;
    // this is captured as a bare pointer, so the form must outlive every event that can fire.
    return [this, method](auto... args) {
      // The inner lambda borrows method and args by reference, so it is valid only while this
      // event call lasts.
      run_handler(services_.platform, [&] { (this->*method)(args...); });
    };
  };
  BitBtn13->OnClick = on(&Tform_mixer::BitBtn13Click);
  CheckBox3->OnClick = on(&Tform_mixer::CheckBox3Click);
  CheckBox4->OnClick = on(&Tform_mixer::CheckBox4Click);
  CheckBox5->OnClick = on(&Tform_mixer::CheckBox5Click);
  Edit1->OnChange = on(&Tform_mixer::Edit1Change);
  Edit1->OnEnter = on(&Tform_mixer::Edit1Enter);
  Edit1->OnExit = on(&Tform_mixer::Edit1Exit);
  StringGrid1->OnSelectCell = on(&Tform_mixer::StringGrid1SelectCell);
  StringGrid1->OnMouseDown = on(&Tform_mixer::StringGrid1MouseDown);
  StringGrid1->OnMouseMove = on(&Tform_mixer::StringGrid1MouseMove);
  StringGrid1->OnMouseUp = on(&Tform_mixer::StringGrid1MouseUp);
  StringGrid1->OnExit = on(&Tform_mixer::StringGrid1Exit);
  ListBox1->OnMouseMove = on(&Tform_mixer::ListBox1MouseMove);
  ListBox2->OnMouseMove = on(&Tform_mixer::ListBox2MouseMove);
  ListBox1->OnDropFiles = on(&Tform_mixer::ListBox1DropFiles);
  ListBox2->OnDropFiles = on(&Tform_mixer::ListBox2DropFiles);

  BitBtn14->OnClick = on(&Tform_mixer::BitBtn14Click);
  BitBtn15->OnClick = on(&Tform_mixer::BitBtn15Click);
  BitBtn17->OnClick = on(&Tform_mixer::BitBtn17Click);
  BitBtn19->OnClick = on(&Tform_mixer::BitBtn19Click);
  BitBtn18->OnClick = on(&Tform_mixer::BitBtn18Click);
  BitBtn20->OnClick = on(&Tform_mixer::BitBtn20Click);
  PopupMenu5->OnPopup = on(&Tform_mixer::PopupMenu5Popup);
  PopupMenu6->OnPopup = on(&Tform_mixer::PopupMenu6Popup);
  Play1->OnClick = on(&Tform_mixer::Play1Click);
  Pause1->OnClick = on(&Tform_mixer::Pause1Click);
  Stop1->OnClick = on(&Tform_mixer::Stop1Click);
  Exclur1->OnClick = on(&Tform_mixer::Exclur1Click);
  MenuItem1->OnClick = on(&Tform_mixer::MenuItem1Click);
  MenuItem2->OnClick = on(&Tform_mixer::MenuItem2Click);
  MenuItem3->OnClick = on(&Tform_mixer::MenuItem3Click);
  MenuItem5->OnClick = on(&Tform_mixer::MenuItem5Click);
  OrdenarTomA->OnClick = on(&Tform_mixer::OrdenarTomAClick);
  OrdenarTomB->OnClick = on(&Tform_mixer::OrdenarTomBClick);

  // BitBtn1 and BitBtn10 open and save deck A's list through OpenDialog1 and SaveDialog1; BitBtn12
  // and BitBtn16 do the same for deck B through the second pair.
  BitBtn1->OnClick = on(&Tform_mixer::BitBtn1Click);
  BitBtn12->OnClick = on(&Tform_mixer::BitBtn12Click);
  BitBtn10->OnClick = on(&Tform_mixer::BitBtn10Click);
  BitBtn16->OnClick = on(&Tform_mixer::BitBtn16Click);
  // The starting folder is not set here, since showPlaylistDialog sets it again at every press.
  for (FileDialog* open : {&OpenDialog1, &OpenDialog2}) {
    open->kind = FileDialog::Kind::Open;
    open->Options.title = "Abre nova Seleção";
    // Playlists other players write open too.
    open->Options.filter = "lista de seleção (*.ipk *.IPK *.m3u *.M3U *.m3u8 *.M3U8)";
  }
  // Saving offers only the ipk patterns, while opening takes m3u and m3u8 as well.
  for (FileDialog* save : {&SaveDialog1, &SaveDialog2}) {
    save->kind = FileDialog::Kind::Save;
    save->Options.title = "Salva seleção";
    save->Options.filter = "lista de Seleção (*.ipk *.IPK)";
  }
}

}  // namespace turnova
