package lanternwick;

import flash.display.Shape;
import flash.display.Sprite;
import flash.events.Event;
import flash.text.TextField;
import lanternwick.Card;

// One item card: a heading with the special-item icon, then one line per row.
// Rows are rebuilt only when the card differs from the one shown.
class CardView extends Sprite {
	var heading:TextField;
	var special:Sprite;
	var specialIcon:Shape;
	var specialLabel:TextField;
	var rows:Sprite;
	var shown:Card;
	var showSpecial = true;
	var layoutPending = false;
	var anchorX = 0;
	var anchorY = 0;

	public function new(name:String) {
		super();
		this.name = name;
		mouseEnabled = false;
		mouseChildren = false;
		visible = false;
		heading = Style.field("heading", Style.SMALL_SIZE, Style.HUD_DIM);
		addChild(heading);
		special = new Sprite();
		special.name = "special";
		specialIcon = new Shape();
		specialIcon.name = "icon";
		special.addChild(specialIcon);
		specialLabel = Style.field("label", Style.SMALL_SIZE);
		special.addChild(specialLabel);
		addChild(special);
		rows = new Sprite();
		rows.name = "rows";
		addChild(rows);
	}

	public function hasCard():Bool {
		return shown != null;
	}

	// Answers whether anything had to be drawn.
	public function show(card:Card):Bool {
		if (shown != null && shown.signature == card.signature)
			return false;
		shown = card;
		build();
		return true;
	}

	public function clear():Void {
		shown = null;
	}

	public function place(x:Int, y:Int, scale:Float, alpha:Float, specialVisible:Bool):Void {
		anchorX = x;
		anchorY = y;
		scaleX = scaleY = scale;
		this.alpha = alpha;
		if (showSpecial != specialVisible) {
			showSpecial = specialVisible;
			if (shown != null)
				build();
		}
		position();
	}

	function build():Void {
		var c = shown;
		while (rows.numChildren > 0)
			rows.removeChildAt(rows.numChildren - 1);
		heading.visible = c.heading != null;
		Style.setText(heading, c.heading == null ? "" : c.heading);
		var flagKey = specialKey(c);
		special.visible = showSpecial && flagKey != null;
		Style.setText(specialLabel, flagKey == null ? "" : flagKey);
		drawSpecialIcon(c);
		for (i in 0...c.rows.length)
			rows.addChild(makeRow(c.rows[i], i));
		layout();
		// The game's translator and font can change text widths after the
		// assignment; one more layout on the next frame settles them.
		if (!layoutPending) {
			layoutPending = true;
			addEventListener(Event.ENTER_FRAME, relayout);
		}
	}

	function relayout(_):Void {
		removeEventListener(Event.ENTER_FRAME, relayout);
		layoutPending = false;
		if (shown != null)
			layout();
	}

	static function specialKey(c:Card):String {
		if (c.quest)
			return Labels.QUEST_ITEM;
		if (c.skillBook)
			return c.read ? Labels.SKILL_BOOK_READ : Labels.SKILL_BOOK_NEW;
		if (c.read)
			return Labels.BOOK_READ;
		return null;
	}

	function drawSpecialIcon(c:Card):Void {
		var g = specialIcon.graphics;
		g.clear();
		var s = 12.0;
		g.lineStyle(1.5, Style.HUD);
		if (c.quest) {
			// A diamond, like the game's quest markers.
			g.beginFill(Style.HUD, 0.6);
			g.moveTo(s / 2, 0);
			g.lineTo(s, s / 2);
			g.lineTo(s / 2, s);
			g.lineTo(0, s / 2);
			g.lineTo(s / 2, 0);
			g.endFill();
		} else {
			// An open book, filled while there is something left to read.
			if (c.skillBook && !c.read)
				g.beginFill(Style.HUD, 0.6);
			g.moveTo(s / 2, 2);
			g.lineTo(0, 0);
			g.lineTo(0, s - 2);
			g.lineTo(s / 2, s);
			g.lineTo(s, s - 2);
			g.lineTo(s, 0);
			g.lineTo(s / 2, 2);
			g.lineTo(s / 2, s);
			if (c.skillBook && !c.read)
				g.endFill();
		}
	}

	function makeRow(r:Row, i:Int):Sprite {
		var row = new Sprite();
		row.name = "row" + i;
		if (r.kind == Description) {
			var d = Style.field("label", Style.SMALL_SIZE, Style.HUD_DIM);
			d.wordWrap = true;
			d.multiline = true;
			d.width = Style.DESCRIPTION_WIDTH;
			d.text = r.label;
			row.addChild(d);
			return row;
		}
		var label = Style.field("label");
		label.text = r.label;
		row.addChild(label);
		var value = Style.field("value", Style.TEXT_SIZE, Style.HUD, true);
		value.text = r.value;
		row.addChild(value);
		switch (r.kind) {
			case Component:
				// Tagged components carry the game's search mark.
				var mark = new Shape();
				mark.name = "tagMark";
				mark.visible = r.tagged;
				var g = mark.graphics;
				g.lineStyle(1.5, Style.HUD);
				g.drawCircle(5, 5, 4);
				g.moveTo(8, 8);
				g.lineTo(11, 11);
				row.addChild(mark);
			case Ammo:
				var mark = new Shape();
				mark.name = "ammoMark";
				var g = mark.graphics;
				g.lineStyle(1, Style.HUD);
				g.beginFill(Style.HUD, 0.6);
				g.drawRect(0, 4, 10, 6);
				g.endFill();
				g.moveTo(10, 4);
				g.curveTo(14, 7, 10, 10);
				row.addChild(mark);
			case Effect:
				if (r.duration > 0) {
					var d = Style.field("duration", Style.SMALL_SIZE, Style.HUD_DIM, true);
					d.text = Std.string(r.duration);
					row.addChild(d);
					var u = Style.field("unit", Style.SMALL_SIZE, Style.HUD_DIM);
					u.text = Labels.SECONDS;
					row.addChild(u);
				}
			default:
		}
		return row;
	}

	function layout():Void {
		var pad = Style.PAD;
		var indent = 16.0;
		var labelW = 0.0, valueW = 0.0, durW = 0.0;
		for (i in 0...rows.numChildren) {
			var row:Sprite = cast rows.getChildAt(i);
			var r = shown.rows[i];
			if (r.kind == Description)
				continue;
			var lw = fieldOf(row, "label").width + (r.kind == Component || r.kind == Ammo ? indent : 0);
			if (lw > labelW)
				labelW = lw;
			var vw = fieldOf(row, "value").width;
			if (vw > valueW)
				valueW = vw;
			var d = fieldOf(row, "duration");
			if (d != null) {
				var w = d.width + fieldOf(row, "unit").width + Style.COLUMN_GAP / 2;
				if (w > durW)
					durW = w;
			}
		}
		var headW = (heading.visible ? heading.width : 0) + (special.visible ? 18 + specialLabel.width + Style.COLUMN_GAP : 0);
		var inner = labelW + Style.COLUMN_GAP + durW + valueW;
		if (inner < headW)
			inner = headW;
		if (inner < Style.MIN_WIDTH)
			inner = Style.MIN_WIDTH;
		var y = pad * 0.5;
		if (heading.visible || special.visible) {
			heading.x = pad;
			heading.y = y;
			specialLabel.x = 18;
			specialIcon.y = (specialLabel.height - 12) / 2;
			special.x = pad + inner - (18 + specialLabel.width);
			special.y = y;
			y += Math.max(heading.visible ? heading.height : 0, special.visible ? specialLabel.height : 0);
		}
		rows.x = pad;
		rows.y = y;
		var ry = 0.0;
		for (i in 0...rows.numChildren) {
			var row:Sprite = cast rows.getChildAt(i);
			var r = shown.rows[i];
			row.y = ry;
			var label = fieldOf(row, "label");
			if (r.kind == Description) {
				label.width = inner;
				row.y = ry + 4;
				ry += 4 + label.height + Style.ROW_GAP;
				continue;
			}
			label.x = r.kind == Component || r.kind == Ammo ? indent : 0;
			var value = fieldOf(row, "value");
			// An empty label (a name the game left blank) must not shrink the line.
			var lineH = Math.max(label.height, value.height);
			var mark = row.getChildByName(r.kind == Ammo ? "ammoMark" : "tagMark");
			if (mark != null)
				mark.y = (lineH - 14) / 2;
			value.x = inner - value.width;
			var d = fieldOf(row, "duration");
			if (d != null) {
				var u = fieldOf(row, "unit");
				u.x = inner - valueW - Style.COLUMN_GAP / 2 - u.width;
				d.x = u.x - d.width;
				d.y = u.y = (lineH - d.height) / 2;
			}
			ry += lineH + Style.ROW_GAP;
		}
		var w = inner + pad * 2;
		var h = y + ry + pad * 0.5;
		Style.frame(graphics, w, h);
		position();
	}

	// A card hangs left of its point, a gap away, so that the crosshair and
	// the game's prompts and container list on its right stay clear. A strip
	// of it stays on the stage whatever the settings say.
	function position():Void {
		var w = width;
		var px:Float = anchorX - Style.GAP - w;
		var py:Float = anchorY;
		var keep = Style.KEEP_VISIBLE;
		px = Math.max(keep - w, Math.min(Style.STAGE_W - keep, px));
		py = Math.max(keep - height, Math.min(Style.STAGE_H - keep, py));
		x = px;
		y = py;
	}

	static function fieldOf(s:Sprite, name:String):TextField {
		return cast s.getChildByName(name);
	}
}
