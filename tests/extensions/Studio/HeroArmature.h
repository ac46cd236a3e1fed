#ifndef TESSERA_TESTS_EXTENSIONS_STUDIO_HEROARMATURE_H
#define TESSERA_TESTS_EXTENSIONS_STUDIO_HEROARMATURE_H

// The hand-written hero armature in both file formats, and the sprite sheet
// its images come from (the test picture quadrants_16x16.png).

#include <fstream>
#include <iterator>
#include <string>

namespace tessera_test {

/** The whole content of a file. */
inline std::string readWhole(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// A hero of three bones (the arm hangs on the body) with two movements. The
// body's first key frame is turned a quarter, so the arm's first pose,
// given in armature space, lands at (10, -5) turned back in the body's.
inline const char* const kHeroXml = R"(<skeleton version="1.5">
 <armatures>
  <armature name="hero">
   <b name="body" z="0"><d name="body.png"/></b>
   <b name="arm" parent="body" z="2"><d name="arm.png"/><d isArmature="1" name="sword"/></b>
   <b name="tail" z="-1"/>
  </armature>
 </armatures>
 <animations>
  <animation name="hero">
   <mov name="walk" dr="5" to="2" drTW="10" lp="1" twE="2">
    <b name="body" dl="0.5">
     <f x="10" y="-20" kX="-90" kY="-90" dr="3" twE="NaN" evt="step" bd="8"/>
     <f x="12" y="-20" dr="2" twE="7"/>
    </b>
    <b name="arm">
     <f x="15" y="-30" z="2" dr="3" twE="4"/>
     <f x="15" y="-30" dr="2"/>
    </b>
    <b name="tail">
     <f kX="-170" kY="170" dr="3"/>
     <f kX="170" kY="-170" dr="2"/>
    </b>
   </mov>
   <mov name="idle" dr="1" lp="0" twE="22">
    <b name="tail" dl="-0.2"><f x="1" y="2" dr="1" tweenFrame="false" dI="-1" bd="3"/></b>
   </mov>
  </animation>
 </animations>
 <TextureAtlas>
  <SubTexture name="arm.png" width="100" height="50" pX="25" pY="10">
   <con><con_vt x="1" y="2"/><con_vt x="3" y="4"/><con_vt x="5" y="6"/></con>
  </SubTexture>
  <SubTexture name="body.png" width="0" height="0" pX="4" pY="4"/>
 </TextureAtlas>
</skeleton>
)";

// The same hero as the JSON format writes it (no "version": 0.1, durations
// summed into frame ids), with the poses already in their parents' space.
inline const char* const kHeroJson = R"({
 "content_scale": 1.0,
 "armature_data": [{"name": "hero", "bone_data": [
   {"name": "body", "z": 0, "display_data": [{"displayType": 0, "name": "body.png"}]},
   {"name": "arm", "parent": "body", "z": 2,
    "display_data": [{"displayType": 0, "name": "arm.png"}, {"displayType": 1, "name": "sword"}]},
   {"name": "tail", "z": -1}]}],
 "animation_data": [{"name": "hero", "mov_data": [
   {"name": "walk", "dr": 5, "to": 2, "drTW": 10, "lp": true, "twE": 3, "mov_bone_data": [
     {"name": "body", "dl": -0.5, "frame_data": [
       {"x": 10, "y": 20, "kX": -1.5707964, "kY": 1.5707964, "dr": 3, "twE": 0, "evt": "step",
        "bd_src": 770, "bd_dst": 1},
       {"x": 12, "y": 20, "dr": 2, "twE": 7}]},
     {"name": "arm", "frame_data": [
       {"x": 10, "y": -5, "kX": 1.5707964, "kY": -1.5707964, "z": 2, "dr": 3, "twE": 4},
       {"x": 3, "y": 10, "dr": 2}]},
     {"name": "tail", "frame_data": [
       {"kX": -2.9670596, "kY": -2.9670596, "dr": 3},
       {"kX": 2.9670596, "kY": 2.9670596, "dr": 2}]}]},
   {"name": "idle", "dr": 1, "lp": false, "twE": 22, "mov_bone_data": [
     {"name": "tail", "dl": -0.2, "frame_data": [
       {"x": 1, "y": -2, "dr": 1, "tweenFrame": false, "dI": -1, "bd_src": 774, "bd_dst": 771}]}]}]}],
 "texture_data": [
   {"name": "arm.png", "pX": 0.25, "pY": 0.8,
    "contour_data": [{"vertex": [{"x": 5, "y": -6}, {"x": 3, "y": -4}, {"x": 1, "y": -2}]}]},
   {"name": "body.png", "pX": 0.5, "pY": 0.5}],
 "config_file_path": ["hero_sheet.png"]
})";

/** The sprite sheet the JSON hero names: two frames of a 16 x 16 picture. */
inline const char* const kHeroSheet = R"(<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0"><dict><key>frames</key><dict>
<key>arm.png</key><dict><key>frame</key><string>{{0,0},{8,8}}</string><key>offset</key><string>{0,0}</string>
<key>sourceSize</key><string>{8,8}</string><key>rotated</key><false/></dict>
<key>body.png</key><dict><key>frame</key><string>{{8,0},{8,16}}</string><key>offset</key><string>{0,0}</string>
<key>sourceSize</key><string>{8,16}</string><key>rotated</key><false/></dict>
</dict><key>metadata</key><dict><key>format</key><integer>2</integer>
<key>textureFileName</key><string>hero_sheet.png</string></dict></dict></plist>
)";

} // namespace tessera_test

#endif
