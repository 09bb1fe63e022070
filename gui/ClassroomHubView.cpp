#include "gui/ClassroomHubView.h"

#include <algorithm>

#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/translation.h>

#include "app/ShownText.h"
#include "gui/RobotTile.h"

namespace {

const int kTilesInARow = 4;
const int kGap = 8;

}  // namespace

ClassroomHubView::ClassroomHubView(wxWindow* parent)
    : wxPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL, "robot tiles") {
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    m_grid = new wxGridSizer(kTilesInARow, wxSize(kGap, kGap));
    sizer->Add(m_grid, 0, wxEXPAND);
    m_note = new wxStaticText(this, wxID_ANY, "");
    sizer->Add(m_note, 0, wxTOP, kGap);
    SetSizer(sizer);
}

void ClassroomHubView::SetTiles(int count) {
    m_endedOrder.clear();
    for (RobotTile* tile : m_tiles) tile->Destroy();
    m_tiles.clear();
    m_grid->Clear();
    m_grid->SetCols(std::min(count, kTilesInARow));
    for (int i = 0; i < count; ++i) {
        m_tiles.push_back(new RobotTile(this));
        m_grid->Add(m_tiles.back(), 1, wxEXPAND);
    }
    Layout();
}

RobotTile* ClassroomHubView::TileFor(const std::string& portPath) {
    for (RobotTile* tile : m_tiles)
        if (!portPath.empty() && tile->PortPath() == portPath) return tile;
    for (RobotTile* tile : m_tiles)
        if (tile->CurrentState() == RobotTile::State::Free) return tile;
    if (m_endedOrder.empty()) return nullptr;
    RobotTile* oldest = m_endedOrder.front();
    m_endedOrder.pop_front();
    return oldest;
}

void ClassroomHubView::Follow(const HubTurn& turn, const std::vector<HubRobotNow>& running, int atOnce) {
    for (const auto& [path, robot] : turn.ended) {
        RobotTile* tile = TileFor(path);
        if (!tile) continue;
        tile->ShowEnded(path, robot);
        m_endedOrder.remove(tile);
        m_endedOrder.push_back(tile);
    }
    for (const std::string& path : turn.unplugged)
        for (RobotTile* tile : m_tiles)
            if (tile->PortPath() == path && tile->CurrentState() != RobotTile::State::Updating) {
                tile->ShowFree();
                m_endedOrder.remove(tile);
            }
    for (const HubRobotNow& robot : running) {
        RobotTile* tile = TileFor(robot.portPath);
        if (!tile) continue;
        m_endedOrder.remove(tile);
        tile->ShowRunning(robot);
    }
    if (turn.moreThanAtOnce != m_toldWaiting) {
        m_toldWaiting = turn.moreThanAtOnce;
        Note(m_toldWaiting ? wxString::Format(_("More Robot Brains are connected than are updated at once (%d): the "
                                                "others wait until a robot is done."),
                                              atOnce)
                           : wxString());
    }
}

void ClassroomHubView::Note(const wxString& text) {
    m_note->SetLabel(text);
    m_note->Wrap(GetClientSize().x > 0 ? GetClientSize().x : -1);
    Layout();
}

wxString ClassroomHubView::NoteText() const { return OneLine(m_note->GetLabel()); }
