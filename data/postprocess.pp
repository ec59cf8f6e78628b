<?xml version="1.0" encoding="utf-8"?>
<!-- Post-processing of the game. Positions and texture coordinates of every pass are fractions of
     the target (0 to 1). ORG_BACKBUFFER is the frame as drawn; a post-process that changes it
     draws into a target of its own and its result becomes the frame (COPY_TO_ORG_BACKBUFFER),
     since a pass cannot read the target it writes. Between active post-processes the next one
     reads the result where it lies. PER_PIXEL="1" says a post-process changes each pixel from
     that pixel alone, so a frame drawn again in part is processed in that part only. -->
<POSTPROCESSING>
  <!-- Shared by every post-process: two half-size targets for blurring, and the frame itself. -->
  <OUTPUTS>
    <OUTPUT NAME="BACKBUFFER" TYPE="ORG_BACKBUFFER"/>
    <OUTPUT NAME="HALF_A">
      <RENDER_TARGET_INFO SIZE_REL="0.5"/>
    </OUTPUT>
    <OUTPUT NAME="HALF_B">
      <RENDER_TARGET_INFO SIZE_REL="0.5"/>
    </OUTPUT>
  </OUTPUTS>
  <!-- Shared inputs: the frame as drawn, and live values for passes that follow the clock or the
       display. -->
  <INPUTS>
    <INPUT NAME="SCENE" RESOURCE_NAME="g_Texture0" TYPE="ORG_BACKBUFFER"/>
    <INPUT NAME="TIME" RESOURCE_NAME="g_Time" FLOAT="0" SRC_VALUE_NAME="$(ELAPSED_TIME)"/>
    <INPUT NAME="SCREEN" RESOURCE_NAME="g_Screen" VEC2="1024 768" SRC_VALUE_NAME="$(SCREEN_SIZE)"/>
    <!-- The look of the game's frame: slightly warmer and a touch more saturated, with darker
         corners. -->
    <INPUT NAME="SATURATION" RESOURCE_NAME="g_Saturation" FLOAT="1.05"/>
    <INPUT NAME="TINT" RESOURCE_NAME="g_Tint" VEC4="1.02 1.0 0.97 1.0"/>
    <INPUT NAME="LIFT" RESOURCE_NAME="g_Lift" VEC4="0 0 0 0"/>
    <INPUT NAME="STRENGTH" RESOURCE_NAME="g_VignetteStrength" FLOAT="0.35"/>
    <INPUT NAME="RADIUS" RESOURCE_NAME="g_VignetteRadius" FLOAT="0.6"/>
  </INPUTS>

  <!-- The frame, softened: across into HALF_A, down into HALF_B, then stretched back over the
       frame. Used behind dialogs. -->
  <POSTPROCESS NAME="BLUR">
    <PASSES>
      <PASS SHADER="BLUR_H">
        <INPUTS>"|SCENE|"</INPUTS>
        <OUTPUTS>"|HALF_A|""|0|"</OUTPUTS>
      </PASS>
      <PASS SHADER="BLUR_V">
        <INPUTS>
          <INPUT NAME="SOURCE" RESOURCE_NAME="g_Texture0" RENDER_TARGET_NAME="HALF_A"/>
        </INPUTS>
        <OUTPUTS>"|HALF_B|""|0|"</OUTPUTS>
      </PASS>
      <PASS SHADER="COPY">
        <INPUTS>
          <INPUT NAME="SOURCE" RESOURCE_NAME="g_Texture0" RENDER_TARGET_NAME="HALF_B"/>
        </INPUTS>
        <OUTPUTS>"|BACKBUFFER|""|0|"</OUTPUTS>
      </PASS>
    </PASSES>
  </POSTPROCESS>

  <!-- The frame's look in one pass: the grade, then the vignette. This is what the game runs. -->
  <POSTPROCESS NAME="GRADE_AND_VIGNETTE" PRIORITY="0" COPY_TO_ORG_BACKBUFFER="1" PER_PIXEL="1">
    <USER L="0" T="0" R="1" B="1"/>
    <OUTPUTS>
      <OUTPUT NAME="LOOK">
        <RENDER_TARGET_INFO SIZE_REL="1"/>
      </OUTPUT>
    </OUTPUTS>
    <PASSES>
      <PASS SHADER="GRADE_AND_VIGNETTE">
        <INPUTS>"|SCENE|""|SATURATION|""|TINT|""|LIFT|""|STRENGTH|""|RADIUS|"</INPUTS>
        <OUTPUTS>"|LOOK|""|0|"</OUTPUTS>
      </PASS>
    </PASSES>
  </POSTPROCESS>

  <!-- The same two steps one at a time, for a screen that wants only one of them. -->
  <POSTPROCESS NAME="COLOR_GRADE" PRIORITY="0" COPY_TO_ORG_BACKBUFFER="1" PER_PIXEL="1">
    <OUTPUTS>
      <OUTPUT NAME="GRADED">
        <RENDER_TARGET_INFO SIZE_REL="1"/>
      </OUTPUT>
    </OUTPUTS>
    <PASSES>
      <PASS SHADER="COLOR_GRADE">
        <INPUTS>"|SCENE|""|SATURATION|""|TINT|""|LIFT|"</INPUTS>
        <OUTPUTS>"|GRADED|""|0|"</OUTPUTS>
      </PASS>
    </PASSES>
  </POSTPROCESS>

  <!-- Darker corners, after the grade. The shader measures the distance from the centre on the
       user values, 0 to 1 across the frame. -->
  <POSTPROCESS NAME="VIGNETTE" PRIORITY="10" COPY_TO_ORG_BACKBUFFER="1" PER_PIXEL="1">
    <USER L="0" T="0" R="1" B="1"/>
    <OUTPUTS>
      <OUTPUT NAME="VIGNETTED">
        <RENDER_TARGET_INFO SIZE_REL="1"/>
      </OUTPUT>
    </OUTPUTS>
    <PASSES>
      <PASS SHADER="VIGNETTE">
        <INPUTS>"|SCENE|""|STRENGTH|""|RADIUS|"</INPUTS>
        <OUTPUTS>"|VIGNETTED|""|0|"</OUTPUTS>
      </PASS>
    </PASSES>
  </POSTPROCESS>

  <ACTIVE>"|GRADE_AND_VIGNETTE|"</ACTIVE>

  <!-- The main menu, blurred as a whole: connected once the GUI has that window. -->
  <PROCESS_BETWEEN_GUI GUI_START="MAIN_MENU" GUI_END="MAIN_MENU">
    <POST_PROCESSES>"|BLUR|"</POST_PROCESSES>
  </PROCESS_BETWEEN_GUI>
</POSTPROCESSING>
