#include "tools/skinmaker/WaypointArt.h"

#include <cmath>
#include <cstdio>
#include <fstream>
#include <stdexcept>

#include "tools/skinmaker/IconFont.h"

namespace skin::maker {

namespace {

using K = WaypointIconKind;

// By type, in the order of the waypoint symbols.
const WaypointIconLook kWaypointLooks[kWaypointIconCount] = {
    {K::Glyph, "anchor", 0xFF1565C0, 0x00000000},                    // 0 Anchor
    {K::Glyph, "notifications", 0xFF1565C0, 0x00000000},             // 1 Bell
    {K::Diamond, "", 0xFF388E3C, 0x00000000},                        // 2 Diamond, Green
    {K::Diamond, "", 0xFFD32F2F, 0x00000000},                        // 3 Diamond, Red
    {K::Glyph, "scuba_diving", 0xFFD32F2F, 0x00000000},              // 4 Diver Down Flag 1
    {K::Glyph, "scuba_diving", 0xFF1976D2, 0x00000000},              // 5 Diver Down Flag 2
    {K::Glyph, "local_atm", 0xFF00695C, 0x00000000},                 // 6 Bank/ATM
    {K::Glyph, "phishing", 0xFF1565C0, 0x00000000},                  // 7 Fishing Area
    {K::Glyph, "local_gas_station", 0xFFC0392B, 0x00000000},         // 8 Gas Station
    {K::Glyph, "campaign", 0xFF1565C0, 0x00000000},                  // 9 Horn
    {K::Glyph, "house", 0xFF6A1B9A, 0x00000000},                     // 10 Residence
    {K::Glyph, "restaurant", 0xFFD35400, 0x00000000},                // 11 Restaurant
    {K::Glyph, "flash_on", 0xFF1565C0, 0x00000000},                  // 12 Light
    {K::Glyph, "local_bar", 0xFFD35400, 0x00000000},                 // 13 Bar
    {K::Glyph, "dangerous", 0xFF212121, 0x00000000},                 // 14 Skull and Crossbones
    {K::Square, "", 0xFF388E3C, 0x00000000},                         // 15 Square, Green
    {K::Square, "", 0xFFD32F2F, 0x00000000},                         // 16 Square, Red
    {K::Glyph, "trip_origin", 0xFF1565C0, 0x00000000},               // 17 White Buoy
    {K::Glyph, "place", 0xFF1E64C8, 0x00000000},                     // 18 Waypoint
    {K::Glyph, "directions_boat", 0xFF6D4C41, 0x00000000},           // 19 Ship Wreck
    {K::Glyph, "pool", 0xFFC62828, 0x00000000},                      // 20 Man Overboard
    {K::Buoy, "", 0xFFFFB300, 0x00000000},                           // 21 Navaid, Amber
    {K::Buoy, "", 0xFF212121, 0x00000000},                           // 22 Navaid, Black
    {K::Buoy, "", 0xFF1976D2, 0x00000000},                           // 23 Navaid, Blue
    {K::Buoy, "", 0xFF388E3C, 0x00000000},                           // 24 Navaid, Green
    {K::Buoy, "", 0xFF388E3C, 0xFFD32F2F},                           // 25 Navaid, Green/Red
    {K::Buoy, "", 0xFF388E3C, 0xFFFAFAFA},                           // 26 Navaid, Green/White
    {K::Buoy, "", 0xFFF57C00, 0x00000000},                           // 27 Navaid, Orange
    {K::Buoy, "", 0xFFD32F2F, 0x00000000},                           // 28 Navaid, Red
    {K::Buoy, "", 0xFFD32F2F, 0xFF388E3C},                           // 29 Navaid, Red/Green
    {K::Buoy, "", 0xFFD32F2F, 0xFFFAFAFA},                           // 30 Navaid, Red/White
    {K::Buoy, "", 0xFF7B1FA2, 0x00000000},                           // 31 Navaid, Violet
    {K::Buoy, "", 0xFFFAFAFA, 0x00000000},                           // 32 Navaid, White
    {K::Buoy, "", 0xFFFAFAFA, 0xFF388E3C},                           // 33 Navaid, White/Green
    {K::Buoy, "", 0xFFFAFAFA, 0xFFD32F2F},                           // 34 Navaid, White/Red
    {K::Dot, "", 0xFFFFFFFF, 0x00000000},                            // 35 White Dot
    {K::Glyph, "settings_input_antenna", 0xFF1565C0, 0x00000000},    // 36 Radio Beacon
    {K::Glyph, "directions_boat", 0xFF1565C0, 0x00000000},           // 37 Boat Ramp
    {K::Glyph, "cabin", 0xFF2E7D32, 0x00000000},                     // 38 Campground
    {K::Glyph, "wc", 0xFFE65100, 0x00000000},                        // 39 Restroom
    {K::Glyph, "shower", 0xFFE65100, 0x00000000},                    // 40 Shower
    {K::Glyph, "local_drink", 0xFF1976D2, 0x00000000},               // 41 Drinking Water
    {K::Glyph, "call", 0xFFE65100, 0x00000000},                      // 42 Telephone
    {K::Glyph, "local_hospital", 0xFFD32F2F, 0x00000000},            // 43 Medical Facility
    {K::Glyph, "info", 0xFF1976D2, 0x00000000},                      // 44 Information
    {K::Glyph, "local_parking", 0xFF455A64, 0x00000000},             // 45 Parking Area
    {K::Glyph, "park", 0xFF2E7D32, 0x00000000},                      // 46 Park
    {K::Glyph, "deck", 0xFF2E7D32, 0x00000000},                      // 47 Picnic Area
    {K::Glyph, "landscape", 0xFF2E7D32, 0x00000000},                 // 48 Scenic Area
    {K::Glyph, "downhill_skiing", 0xFF1976D2, 0x00000000},           // 49 Skiing Area
    {K::Glyph, "pool", 0xFF1565C0, 0x00000000},                      // 50 Swimming Area
    {K::Glyph, "water", 0xFF1565C0, 0x00000000},                     // 51 Dam
    {K::Glyph, "shield", 0xFF455A64, 0x00000000},                    // 52 Controlled Area
    {K::Glyph, "warning", 0xFFC62828, 0x00000000},                   // 53 Danger Area
    {K::Glyph, "block", 0xFFC62828, 0x00000000},                     // 54 Restricted Area
    {K::Glyph, "sports_baseball", 0xFF5E35B1, 0x00000000},           // 55 Ball Park
    {K::Glyph, "directions_car", 0xFF455A64, 0x00000000},            // 56 Car
    {K::Glyph, "track_changes", 0xFF6D4C41, 0x00000000},             // 57 Hunting area
    {K::Glyph, "shopping_bag", 0xFF8E244D, 0x00000000},              // 58 Shopping Area
    {K::Glyph, "hotel", 0xFF6A1B9A, 0x00000000},                     // 59 Lodging
    {K::Glyph, "hardware", 0xFF6D4C41, 0x00000000},                  // 60 Mine
    {K::Glyph, "hiking", 0xFF2E7D32, 0x00000000},                    // 61 Trail Head
    {K::Glyph, "local_shipping", 0xFF455A64, 0x00000000},            // 62 Truck Stop
    {K::Glyph, "exit_to_app", 0xFF455A64, 0x00000000},               // 63 Exit
    {K::Glyph, "flag", 0xFF1E64C8, 0x00000000},                      // 64 Flag
    {K::Glyph, "cancel", 0xFF424242, 0x00000000},                    // 65 Circle with X
    {K::Glyph, "signpost", 0xFF455A64, 0x00000000},                  // 66 Mile Marker
    {K::Glyph, "history", 0xFF1E64C8, 0x00000000},                   // 67 TrackBack Point
    {K::Glyph, "golf_course", 0xFF2E7D32, 0x00000000},               // 68 Golf Course
    {K::Glyph, "location_city", 0xFF6A1B9A, 0x00000000},             // 69 City (Small)
    {K::Glyph, "domain", 0xFF6A1B9A, 0x00000000},                    // 70 City (Medium)
    {K::Glyph, "apartment", 0xFF6A1B9A, 0x00000000},                 // 71 City (Large)
    {K::Glyph, "account_balance", 0xFF6A1B9A, 0x00000000},           // 72 City (Capitol)
    {K::Glyph, "attractions", 0xFF5E35B1, 0x00000000},               // 73 Amusement Park
    {K::Glyph, "sports", 0xFF5E35B1, 0x00000000},                    // 74 Bowling
    {K::Glyph, "car_rental", 0xFF455A64, 0x00000000},                // 75 Car Rental
    {K::Glyph, "car_repair", 0xFF455A64, 0x00000000},                // 76 Car Repair
    {K::Glyph, "fastfood", 0xFFD35400, 0x00000000},                  // 77 Fast Food
    {K::Glyph, "fitness_center", 0xFF5E35B1, 0x00000000},            // 78 Fitness Center
    {K::Glyph, "local_movies", 0xFF5E35B1, 0x00000000},              // 79 Movie Theater
    {K::Glyph, "museum", 0xFF6A1B9A, 0x00000000},                    // 80 Museum
    {K::Glyph, "local_pharmacy", 0xFF388E3C, 0x00000000},            // 81 Pharmacy
    {K::Glyph, "local_pizza", 0xFFD35400, 0x00000000},               // 82 Pizza
    {K::Glyph, "local_post_office", 0xFFE65100, 0x00000000},         // 83 Post Office
    {K::Glyph, "rv_hookup", 0xFF2E7D32, 0x00000000},                 // 84 RV Park
    {K::Glyph, "school", 0xFF6A1B9A, 0x00000000},                    // 85 School
    {K::Glyph, "stadium", 0xFF5E35B1, 0x00000000},                   // 86 Stadium
    {K::Glyph, "store", 0xFF8E244D, 0x00000000},                     // 87 Department Store
    {K::Glyph, "pets", 0xFF2E7D32, 0x00000000},                      // 88 Zoo
    {K::Glyph, "local_convenience_store", 0xFF8E244D, 0x00000000},   // 89 Convenience Store
    {K::Glyph, "theater_comedy", 0xFF5E35B1, 0x00000000},            // 90 Live Theatre
    {K::Glyph, "scale", 0xFF455A64, 0x00000000},                     // 91 Scales
    {K::Glyph, "toll", 0xFF455A64, 0x00000000},                      // 92 Toll Booth
    {K::Glyph, "architecture", 0xFF455A64, 0x00000000},              // 93 Bridge
    {K::Glyph, "corporate_fare", 0xFF6A1B9A, 0x00000000},            // 94 Building
    {K::Glyph, "yard", 0xFF6D4C41, 0x00000000},                      // 95 Cemetery
    {K::Glyph, "church", 0xFF6A1B9A, 0x00000000},                    // 96 Church
    {K::Glyph, "gavel", 0xFF6A1B9A, 0x00000000},                     // 97 Civil
    {K::Glyph, "merge", 0xFF455A64, 0x00000000},                     // 98 Crossing
    {K::Glyph, "cottage", 0xFF6D4C41, 0x00000000},                   // 99 Ghost Town
    {K::Glyph, "waves", 0xFF1565C0, 0x00000000},                     // 100 Levee
    {K::Glyph, "military_tech", 0xFF455A64, 0x00000000},             // 101 Military
    {K::Glyph, "oil_barrel", 0xFF6D4C41, 0x00000000},                // 102 Oil Field
    {K::Glyph, "subway", 0xFF455A64, 0x00000000},                    // 103 Tunnel
    {K::Glyph, "beach_access", 0xFF1565C0, 0x00000000},              // 104 Beach
    {K::Glyph, "forest", 0xFF2E7D32, 0x00000000},                    // 105 Forest
    {K::Glyph, "terrain", 0xFF6D4C41, 0x00000000},                   // 106 Summit
    {K::Glyph, "local_airport", 0xFF00838F, 0x00000000},             // 107 Airport
    {K::Glyph, "flight_land", 0xFF00838F, 0x00000000},               // 108 Heliport
    {K::Glyph, "flight_takeoff", 0xFF00838F, 0x00000000},            // 109 Private Field
    {K::Glyph, "connecting_airports", 0xFF00838F, 0x00000000},       // 110 Soft Field
    {K::Glyph, "cell_tower", 0xFF00838F, 0x00000000},                // 111 Tall Tower
    {K::Glyph, "settings_input_antenna", 0xFF00838F, 0x00000000},    // 112 Short Tower
    {K::Glyph, "air", 0xFF00838F, 0x00000000},                       // 113 Glider Area
    {K::Glyph, "airlines", 0xFF00838F, 0x00000000},                  // 114 Ultralight Area
    {K::Glyph, "paragliding", 0xFF00838F, 0x00000000},               // 115 Parachute Area
    {K::Glyph, "flight", 0xFF1565C0, 0x00000000},                    // 116 Seaplane Base
    {K::Glyph, "explore", 0xFF2E7D32, 0x00000000},                   // 117 Geocache
    {K::Glyph, "travel_explore", 0xFF388E3C, 0x00000000},            // 118 Geocache Found
    {K::Glyph, "face", 0xFFAD1457, 0x00000000},                      // 119 Contact, Afro
    {K::Glyph, "smart_toy", 0xFFAD1457, 0x00000000},                 // 120 Contact, Alien
    {K::Glyph, "person", 0xFFAD1457, 0x00000000},                    // 121 Contact, Ball Cap
    {K::Glyph, "emoji_emotions", 0xFFAD1457, 0x00000000},            // 122 Contact, Big Ears
    {K::Glyph, "sports_motorsports", 0xFFAD1457, 0x00000000},        // 123 Contact, Biker
    {K::Glyph, "bug_report", 0xFFAD1457, 0x00000000},                // 124 Contact, Bug
    {K::Glyph, "pets", 0xFFAD1457, 0x00000000},                      // 125 Contact, Cat
    {K::Glyph, "cruelty_free", 0xFFAD1457, 0x00000000},              // 126 Contact, Dog
    {K::Glyph, "face_retouching_natural", 0xFFAD1457, 0x00000000},   // 127 Contact, Dreadlocks
    {K::Glyph, "woman", 0xFFAD1457, 0x00000000},                     // 128 Contact, Female 1
    {K::Glyph, "girl", 0xFFAD1457, 0x00000000},                      // 129 Contact, Female 2
    {K::Glyph, "elderly", 0xFFAD1457, 0x00000000},                   // 130 Contact, Female 3
    {K::Glyph, "man", 0xFFAD1457, 0x00000000},                       // 131 Contact, Goatee
    {K::Glyph, "sports_martial_arts", 0xFFAD1457, 0x00000000},       // 132 Contact, Kung-Fu
    {K::Glyph, "savings", 0xFFAD1457, 0x00000000},                   // 133 Contact, Pig
    {K::Glyph, "sailing", 0xFFAD1457, 0x00000000},                   // 134 Contact, Pirate
    {K::Glyph, "hiking", 0xFFAD1457, 0x00000000},                    // 135 Contact, Ranger
    {K::Glyph, "sentiment_very_satisfied", 0xFFAD1457, 0x00000000},  // 136 Contact, Smiley
    {K::Glyph, "mood", 0xFFAD1457, 0x00000000},                      // 137 Contact, Spike
    {K::Glyph, "sports_kabaddi", 0xFFAD1457, 0x00000000},            // 138 Contact, Sumo
    {K::Glyph, "fire_hydrant", 0xFFD32F2F, 0x00000000},              // 139 Water Hydrant
    {K::Glyph, "flag", 0xFFD32F2F, 0x00000000},                      // 140 Flag, Red
    {K::Glyph, "flag", 0xFF1976D2, 0x00000000},                      // 141 Flag, Blue
    {K::Glyph, "flag", 0xFF388E3C, 0x00000000},                      // 142 Flag, Green
    {K::Glyph, "push_pin", 0xFFD32F2F, 0x00000000},                  // 143 Pin, Red
    {K::Glyph, "push_pin", 0xFF1976D2, 0x00000000},                  // 144 Pin, Blue
    {K::Glyph, "push_pin", 0xFF388E3C, 0x00000000},                  // 145 Pin, Green
    {K::Block, "", 0xFFD32F2F, 0x00000000},                          // 146 Block, Red
    {K::Block, "", 0xFF1976D2, 0x00000000},                          // 147 Block, Blue
    {K::Block, "", 0xFF388E3C, 0x00000000},                          // 148 Block, Green
    {K::Glyph, "directions_bike", 0xFF2E7D32, 0x00000000},           // 149 Bike Trail
    {K::Glyph, "set_meal", 0xFF1565C0, 0x00000000},                  // 150 Fishing Hot Spot Facility
    {K::Glyph, "local_police", 0xFF1976D2, 0x00000000},              // 151 Police Station
    {K::Glyph, "snowboarding", 0xFF1976D2, 0x00000000},              // 152 Ski Resort
    {K::Glyph, "ice_skating", 0xFF1976D2, 0x00000000},               // 153 Skating Rink
    {K::Glyph, "car_crash", 0xFF455A64, 0x00000000},                 // 154 Wrecker
    {K::Glyph, "anchor", 0xFFC62828, 0x00000000},                    // 155 Anchor Prohibited
    {K::Glyph, "wifi_tethering", 0xFF1565C0, 0x00000000},            // 156 Beacon
    {K::Glyph, "security", 0xFF1565C0, 0x00000000},                  // 157 Coast Guard
    {K::Glyph, "tsunami", 0xFF1565C0, 0x00000000},                   // 158 Reef
    {K::Glyph, "grass", 0xFF2E7D32, 0x00000000},                     // 159 Weed Bed
    {K::Glyph, "stairs", 0xFF1565C0, 0x00000000},                    // 160 Dropoff
    {K::Glyph, "houseboat", 0xFF1565C0, 0x00000000},                 // 161 Dock
    {K::Glyph, "sailing", 0xFF1565C0, 0x00000000},                   // 162 Marina
    {K::Glyph, "emoji_nature", 0xFF1565C0, 0x00000000},              // 163 Bait and Tackle
    {K::Glyph, "nature", 0xFF6D4C41, 0x00000000},                    // 164 Stump
    {K::Circle, "", 0xFFD32F2F, 0x00000000},                         // 165 Circle, Red
    {K::Circle, "", 0xFF388E3C, 0x00000000},                         // 166 Circle, Green
    {K::Circle, "", 0xFF1976D2, 0x00000000},                         // 167 Circle, Blue
    {K::Diamond, "", 0xFF1976D2, 0x00000000},                        // 168 Diamond, Blue
    {K::Oval, "", 0xFFD32F2F, 0x00000000},                           // 169 Oval, Red
    {K::Oval, "", 0xFF388E3C, 0x00000000},                           // 170 Oval, Green
    {K::Oval, "", 0xFF1976D2, 0x00000000},                           // 171 Oval, Blue
    {K::Rectangle, "", 0xFFD32F2F, 0x00000000},                      // 172 Rectangle, Red
    {K::Rectangle, "", 0xFF388E3C, 0x00000000},                      // 173 Rectangle, Green
    {K::Rectangle, "", 0xFF1976D2, 0x00000000},                      // 174 Rectangle, Blue
    {K::Square, "", 0xFF1976D2, 0x00000000},                         // 175 Square, Blue
    {K::Character, "A", 0xFFD32F2F, 0x00000000},                     // 176 Letter A, Red
    {K::Character, "A", 0xFF388E3C, 0x00000000},                     // 177 Letter A, Green
    {K::Character, "A", 0xFF1976D2, 0x00000000},                     // 178 Letter A, Blue
    {K::Character, "B", 0xFFD32F2F, 0x00000000},                     // 179 Letter B, Red
    {K::Character, "B", 0xFF388E3C, 0x00000000},                     // 180 Letter B, Green
    {K::Character, "B", 0xFF1976D2, 0x00000000},                     // 181 Letter B, Blue
    {K::Character, "C", 0xFFD32F2F, 0x00000000},                     // 182 Letter C, Red
    {K::Character, "C", 0xFF388E3C, 0x00000000},                     // 183 Letter C, Green
    {K::Character, "C", 0xFF1976D2, 0x00000000},                     // 184 Letter C, Blue
    {K::Character, "D", 0xFFD32F2F, 0x00000000},                     // 185 Letter D, Red
    {K::Character, "D", 0xFF388E3C, 0x00000000},                     // 186 Letter D, Green
    {K::Character, "D", 0xFF1976D2, 0x00000000},                     // 187 Letter D, Blue
    {K::Character, "0", 0xFFD32F2F, 0x00000000},                     // 188 Number 0, Red
    {K::Character, "0", 0xFF388E3C, 0x00000000},                     // 189 Number 0, Green
    {K::Character, "0", 0xFF1976D2, 0x00000000},                     // 190 Number 0, Blue
    {K::Character, "1", 0xFFD32F2F, 0x00000000},                     // 191 Number 1, Red
    {K::Character, "1", 0xFF388E3C, 0x00000000},                     // 192 Number 1, Green
    {K::Character, "1", 0xFF1976D2, 0x00000000},                     // 193 Number 1, Blue
    {K::Character, "2", 0xFFD32F2F, 0x00000000},                     // 194 Number 2, Red
    {K::Character, "2", 0xFF388E3C, 0x00000000},                     // 195 Number 2, Green
    {K::Character, "2", 0xFF1976D2, 0x00000000},                     // 196 Number 2, Blue
    {K::Character, "3", 0xFFD32F2F, 0x00000000},                     // 197 Number 3, Red
    {K::Character, "3", 0xFF388E3C, 0x00000000},                     // 198 Number 3, Green
    {K::Character, "3", 0xFF1976D2, 0x00000000},                     // 199 Number 3, Blue
    {K::Character, "4", 0xFFD32F2F, 0x00000000},                     // 200 Number 4, Red
    {K::Character, "4", 0xFF388E3C, 0x00000000},                     // 201 Number 4, Green
    {K::Character, "4", 0xFF1976D2, 0x00000000},                     // 202 Number 4, Blue
    {K::Character, "5", 0xFFD32F2F, 0x00000000},                     // 203 Number 5, Red
    {K::Character, "5", 0xFF388E3C, 0x00000000},                     // 204 Number 5, Green
    {K::Character, "5", 0xFF1976D2, 0x00000000},                     // 205 Number 5, Blue
    {K::Character, "6", 0xFFD32F2F, 0x00000000},                     // 206 Number 6, Red
    {K::Character, "6", 0xFF388E3C, 0x00000000},                     // 207 Number 6, Green
    {K::Character, "6", 0xFF1976D2, 0x00000000},                     // 208 Number 6, Blue
    {K::Character, "7", 0xFFD32F2F, 0x00000000},                     // 209 Number 7, Red
    {K::Character, "7", 0xFF388E3C, 0x00000000},                     // 210 Number 7, Green
    {K::Character, "7", 0xFF1976D2, 0x00000000},                     // 211 Number 7, Blue
    {K::Character, "8", 0xFFD32F2F, 0x00000000},                     // 212 Number 8, Red
    {K::Character, "8", 0xFF388E3C, 0x00000000},                     // 213 Number 8, Green
    {K::Character, "8", 0xFF1976D2, 0x00000000},                     // 214 Number 8, Blue
    {K::Character, "9", 0xFFD32F2F, 0x00000000},                     // 215 Number 9, Red
    {K::Character, "9", 0xFF388E3C, 0x00000000},                     // 216 Number 9, Green
    {K::Character, "9", 0xFF1976D2, 0x00000000},                     // 217 Number 9, Blue
    {K::Triangle, "", 0xFF1976D2, 0x00000000},                       // 218 Triangle, Blue
    {K::Triangle, "", 0xFF388E3C, 0x00000000},                       // 219 Triangle, Green
    {K::Triangle, "", 0xFFD32F2F, 0x00000000},                       // 220 Triangle, Red
    {K::Glyph, "home", 0xFF2E7D32, 0x00000000},                      // 221 Home
    {K::Glyph, "work", 0xFF6D4C41, 0x00000000},                      // 222 Work
};

std::string waypointHex(std::uint32_t argb) {
    char text[8];
    std::snprintf(text, sizeof text, "#%06x", static_cast<unsigned>(argb & 0xFFFFFFu));
    return text;
}

// The outline of the shapes: white round the coloured faces, dark round the
// white ones, so that each reads on light and dark ground alike.  The
// vector images know no strokes: the outline is the shape drawn larger
// under it.
std::string waypointOutline(std::uint32_t face) {
    const std::uint32_t r = (face >> 16) & 0xFF, g = (face >> 8) & 0xFF, b = face & 0xFF;
    return (r * 3 + g * 6 + b) / 10 > 200 ? "#303030" : "#ffffff";
}

std::string waypointSvgDocument(const std::string& body) {
    return "<svg xmlns='http://www.w3.org/2000/svg' width='24' height='24' viewBox='0 0 24 24'>" + body +
           "</svg>";
}

// The tile the glyphs and characters stand on: a white rim round the face,
// clear of the picture's outermost pixels.
std::string waypointTile(std::uint32_t face) {
    return "<rect x='1' y='1' width='22' height='22' rx='5' fill='#ffffff'/><rect x='2.5' y='2.5' width='19' "
           "height='19' rx='4' fill='" +
           waypointHex(face) + "'/>";
}

std::string characterGlyph(const char* character) { return std::string("char_") + character; }

// A colour lighter (percent > 0) or darker than the face.
std::string waypointShade(std::uint32_t face, int percent) {
    const auto mix = [&](std::uint32_t c) {
        return percent > 0 ? c + (255 - c) * static_cast<std::uint32_t>(percent) / 100
                           : c * static_cast<std::uint32_t>(100 + percent) / 100;
    };
    return waypointHex((mix((face >> 16) & 0xFF) << 16) | (mix((face >> 8) & 0xFF) << 8) | mix(face & 0xFF));
}

std::string polygonOf(const char* points, const std::string& fill) {
    return std::string("<polygon points='") + points + "' fill='" + fill + "'/>";
}

std::string shapeBody(const WaypointIconLook& look) {
    const std::string fill = waypointHex(look.face), edge = waypointOutline(look.face);
    switch (look.kind) {
    case K::Diamond:
        return polygonOf("12,0.8 23.2,12 12,23.2 0.8,12", edge) + polygonOf("12,3 21,12 12,21 3,12", fill);
    case K::Square:
        return "<rect x='2.5' y='2.5' width='19' height='19' fill='" + edge +
               "'/><rect x='4' y='4' width='16' height='16' fill='" + fill + "'/>";
    case K::Circle:
        return "<circle cx='12' cy='12' r='10.5' fill='" + edge + "'/><circle cx='12' cy='12' r='9' fill='" +
               fill + "'/>";
    case K::Oval:
        return "<ellipse cx='12' cy='12' rx='11.3' ry='7.8' fill='" + edge +
               "'/><ellipse cx='12' cy='12' rx='9.8' ry='6.3' fill='" + fill + "'/>";
    case K::Rectangle:
        return "<rect x='1' y='5' width='22' height='14' fill='" + edge +
               "'/><rect x='2.5' y='6.5' width='19' height='11' fill='" + fill + "'/>";
    case K::Triangle:
        return polygonOf("12,0.5 23.3,21.2 0.7,21.2", edge) + polygonOf("12,3.5 20.8,19.8 3.2,19.8", fill);
    case K::Dot:
        return "<circle cx='12' cy='12' r='6.5' fill='" + edge + "'/><circle cx='12' cy='12' r='5' fill='" +
               fill + "'/>";
    case K::Block:
        // A cube: its front face, a lighter top and a darker side.
        return polygonOf("1.5,7.5 7.5,1.5 22.5,1.5 22.5,16.5 16.5,22.5 1.5,22.5", edge) +
               polygonOf("3,8 8,3 21,3 16,8", waypointShade(look.face, 35)) +
               polygonOf("16.6,8.4 21,4 21,16 16.6,20.4", waypointShade(look.face, -35)) +
               "<rect x='3' y='8.6' width='13' height='12.4' fill='" + fill + "'/>";
    case K::Buoy: {
        // A buoy seen from above: its colours left and right, a dark rim.
        const std::string right = waypointHex(look.second != 0 ? look.second : look.face);
        std::string left;
        for (int i = 0; i <= 16; ++i) {
            const double a = 3.14159265358979 * i / 16.0;
            char point[32];
            std::snprintf(point, sizeof point, "%s%.3f,%.3f", i ? " " : "", 12.0 - 8.5 * std::sin(a),
                          12.0 - 8.5 * std::cos(a));
            left += point;
        }
        return "<circle cx='12' cy='12' r='10' fill='#303030'/><circle cx='12' cy='12' r='8.5' fill='" +
               right + "'/>" + polygonOf(left.c_str(), fill) +
               "<circle cx='12' cy='12' r='2' fill='#303030'/>";
    }
    default:
        return std::string();
    }
}

}  // namespace

std::string waypointIconName(int type) { return "wp" + std::to_string(type + 1) + ".png"; }

const WaypointIconLook& waypointIconLook(int type) {
    if (type < 0 || type >= kWaypointIconCount)
        throw std::out_of_range("no waypoint type " + std::to_string(type));
    return kWaypointLooks[type];
}

std::string waypointIconSvg(const IconFont& icons, const IconFont& characters, int type) {
    const WaypointIconLook& look = waypointIconLook(type);
    // The glyph's design square over the tile's inside, centred.
    const double scale = 0.66, offset = 12.0 - 12.0 * scale;
    if (look.kind == K::Glyph)
        return waypointSvgDocument(waypointTile(look.face) + "<path d='" +
                                   icons.svgPath(look.glyph, scale, offset, offset) + "' fill='#ffffff'/>");
    // The text face's capitals and digits stand on its baseline at the foot
    // of the em square: lifted to the tile's middle.
    if (look.kind == K::Character)
        return waypointSvgDocument(
            waypointTile(look.face) + "<path d='" +
            characters.svgPath(characterGlyph(look.glyph), scale, offset, offset - 2.2) +
            "' fill='#ffffff'/>");
    return waypointSvgDocument(shapeBody(look));
}

std::unique_ptr<IconFont> openSymbolCharacterFont(const std::string& fontFile, const std::string& folder) {
    const std::string list = folder + "/symbol_characters.txt";
    {
        std::ofstream out(list, std::ios::binary);
        for (char c = 'A'; c <= 'Z'; ++c)
            out << "char_" << c << " 00" << std::hex << static_cast<int>(c) << "\n";
        for (char c = '0'; c <= '9'; ++c)
            out << "char_" << c << " 00" << std::hex << static_cast<int>(c) << "\n";
        if (!out) throw std::runtime_error("cannot write " + list);
    }
    return std::make_unique<IconFont>(fontFile, list);
}

}  // namespace skin::maker
