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
	public static inline var HUD_DIM = 0x0A8A0C;
	public static inline var BACK = 0x000000;
	public static inline var BACK_ALPHA = 0.55;
	public static inline var TEXT_SIZE = 20;
	public static inline var SMALL_SIZE = 16;
	public static inline var PAD = 8;
	public static inline var ROW_GAP = 2;
	public static inline var COLUMN_GAP = 24;
	public static inline var MIN_WIDTH = 220;
	public static inline var DESCRIPTION_WIDTH = 300;
	// The stage the HUD movie is authored for; parts are kept this far inside it.
	public static inline var STAGE_W = 1280;
	public static inline var STAGE_H = 720;
	public static inline var KEEP_VISIBLE = 24;
	// Between a part's point and the part, enough for the crosshair's arms.
	public static inline var GAP = 32;
	// The quick-container card has no vertical setting: it sits level with the
	// top of the game's container list.
	public static inline var QUICK_CONTAINER_Y = 240;

	public static function field(name:String, size:Int = TEXT_SIZE, color:Int = HUD, right:Bool = false):TextField {
		var tf = new TextField();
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

	public static function frame(g:Graphics, w:Float, h:Float):Void {
		g.clear();
		g.beginFill(BACK, BACK_ALPHA);
		g.drawRect(0, 0, w, h);
		g.endFill();
		g.lineStyle(1, HUD, 0.9);
		g.moveTo(0, 0);
		g.lineTo(w, 0);
		g.lineStyle(1, HUD, 0.35);
		g.moveTo(0, h);
		g.lineTo(w, h);
		g.lineStyle(2, HUD, 0.9);
		g.moveTo(0, 0);
		g.lineTo(0, h);
	}
}
