#pragma once
// The Classroom window's view of a whole hub: a tile for each robot it updates at once, in
// rows of four, and a line saying when more robots wait than are updated at once. A robot
// keeps its tile from its start until it is unplugged after it ended; a new robot takes a free
// tile, or else the one whose robot ended longest ago.

#include <list>
#include <string>
#include <vector>

#include <wx/panel.h>

#include "app/RobotHub.h"

class RobotTile;
class wxGridSizer;
class wxStaticText;

class ClassroomHubView : public wxPanel {
public:
    explicit ClassroomHubView(wxWindow* parent);

    // count tiles, all free.
    void SetTiles(int count);
    // What a step of the hub changed, and the robots it handles now.
    void Follow(const HubTurn& turn, const std::vector<HubRobotNow>& running, int atOnce);
    // A message under the tiles (an empty one takes it away).
    void Note(const wxString& text);

    const std::vector<RobotTile*>& Tiles() const { return m_tiles; }
    wxString NoteText() const;

private:
    RobotTile* TileFor(const std::string& portPath);

    wxGridSizer* m_grid;
    std::vector<RobotTile*> m_tiles;
    std::list<RobotTile*> m_endedOrder;  // tiles of robots that ended, the longest ago first
    wxStaticText* m_note;
    bool m_toldWaiting = false;  // the note says that robots wait
};
