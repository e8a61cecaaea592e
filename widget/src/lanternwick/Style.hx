package lanternwick;

import flash.display.Graphics;
import flash.text.TextField;
import flash.text.TextFieldAutoSize;
import flash.text.TextFormat;
import flash.text.TextFormatAlign;

// The HUD's look: its green, thin lines, a dark backing that keeps text
// readable over bright scenes, and the game's own font by its name, so the
// game supplies the glyphs of every language.
class Style {
	public static inline var FONT = "$MAIN_Font";
	public static inline var HUD = 0x12FF15;
	// Dimmer than HUD but still 4.5:1 against the backing over pure white.
	public static inline var HUD_DIM = 0x0EBE11;
	public static inline var BACK = 0x000000;
	// Dark enough that both greens keep 4.5:1 over snow or a bright sky.
	public static inline var BACK_ALPHA = 0.8;
	public static inline var TEXT_SIZE = 20;
	public static inline var SMALL_SIZE = 16;
	public static inline var PAD = 8;
	public static inline var ROW_GAP = 2;
	public static inline var COLUMN_GAP = 24;
	public static inline var MIN_WIDTH = 220;
	public static inline var DESCRIPTION_WIDTH = 300;
	public static inline var DESCRIPTION_LINES = 4;
	// A card is at most this wide in its own pixels, frame included: 37.5% of
	// the stage at scale 1. Longer texts are cut with an ellipsis.
	public static inline var MAX_WIDTH = 480;
	public static inline var MAX_VALUE_WIDTH = 180;
	public static inline var MAX_DURATION_WIDTH = 120;
	// The brief line's limits: each label and each value; 468 px at most.
	public static inline var BRIEF_LABEL_WIDTH = 100;
	public static inline var BRIEF_VALUE_WIDTH = 110;
	public static inline var ELLIPSIS = "\u2026";
	// The stage the HUD movie is authored for; every part stays wholly on it.
	public static inline var STAGE_W = 1280;
	public static inline var STAGE_H = 720;
	// Between a part's point and the part, enough for the crosshair's arms.
	public static inline var GAP = 32;
	// The quick-container card has no vertical setting: it sits level with the
	// top of the game's container list.
	public static inline var QUICK_CONTAINER_Y = 240;

	public static function field(name:String, size:Int = TEXT_SIZE, color:Int = HUD, right:Bool = false):FitField {
		var tf = new FitField();
		tf.name = name;
		tf.embedFonts = true;
		tf.selectable = false;
		tf.mouseEnabled = false;
		var fmt = new TextFormat(FONT, size, color);
		fmt.align = right ? TextFormatAlign.RIGHT : TextFormatAlign.LEFT;
		tf.defaultTextFormat = fmt;
		tf.autoSize = right ? TextFieldAutoSize.RIGHT : TextFieldAutoSize.LEFT;
		return tf;
	}

	// Texts beginning with "$" are translation keys: the game's translator
	// replaces them when they are assigned, so they go in unchanged.
	public static function setText(tf:TextField, text:String):Void {
		if (tf.text != text)
			tf.text = text;
	}

	// The lines are filled strips inside the rectangle, so the part's bounds
	// are exactly its backing.
	public static function frame(g:Graphics, w:Float, h:Float):Void {
		g.clear();
		g.beginFill(BACK, BACK_ALPHA);
		g.drawRect(0, 0, w, h);
		g.endFill();
		strip(g, 0, 0, w, 1, 0.9);
		strip(g, 0, h - 1, w, 1, 0.35);
		strip(g, 0, 0, 2, h, 0.9);
	}

	static function strip(g:Graphics, x:Float, y:Float, w:Float, h:Float, alpha:Float):Void {
		g.beginFill(HUD, alpha);
		g.drawRect(x, y, w, h);
		g.endFill();
	}

	public static inline function clamp(v:Float, lo:Float, hi:Float):Float {
		return v < lo ? lo : (v > hi ? hi : v);
	}

	// Shows a part of size w x h (its own pixels) at scale s with the corner
	// (fx, fy) of it (fractions of its size: 1, 0 is the top right) at the
	// point (ax, ay); then moves it just enough to lie wholly on the stage. A
	// part too large for the stage even so is scaled down to fit.
	public static function place(part:flash.display.DisplayObject, ax:Float, ay:Float, fx:Float, fy:Float, w:Float, h:Float, s:Float):Void {
		if (w > 0 && s * w > STAGE_W)
			s = STAGE_W / w;
		if (h > 0 && s * h > STAGE_H)
			s = STAGE_H / h;
		part.scaleX = part.scaleY = s;
		part.x = clamp(ax - fx * w * s, 0, STAGE_W - w * s);
		part.y = clamp(ay - fy * h * s, 0, STAGE_H - h * s);
	}
}
