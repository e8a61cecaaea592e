package lanternwick;

import flash.display.Shape;
import flash.display.Sprite;
import flash.events.Event;
import lanternwick.Card;

// One item card: a heading with the special-item icon, then one line per row.
// Rows are rebuilt only when the card differs from the one shown.
class CardView extends Sprite {
	var heading:FitField;
	var special:Sprite;
	var specialIcon:Shape;
	var specialLabel:FitField;
	var rows:Sprite;
	// Every row built for the card, shown or not; `more` counts the others.
	var built:Array<Sprite> = [];
	var more:Sprite;
	var shown:Card;
	var showSpecial = true;
	var layoutPending = false;
	var anchorX = 0.0;
	var anchorY = 0.0;
	var scale = 1.0;
	var boxW = 0.0;
	var boxH = 0.0;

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
		more = new Sprite();
		more.name = "more";
		more.addChild(Style.field("label", Style.SMALL_SIZE, Style.HUD_DIM));
		more.addChild(Style.field("value", Style.SMALL_SIZE, Style.HUD_DIM, true));
		fieldOf(more, "label").text = Labels.MORE_ROWS;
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

	public function place(x:Float, y:Float, scale:Float, alpha:Float, specialVisible:Bool):Void {
		anchorX = x;
		anchorY = y;
		this.alpha = alpha;
		var rescaled = scale != this.scale;
		this.scale = scale;
		if (showSpecial != specialVisible) {
			showSpecial = specialVisible;
			if (shown != null)
				build();
		} else if (rescaled && shown != null) {
			// How many rows fit depends on the scale; rows shown now for the
			// first time settle on the next frame like a new card.
			layout();
			relayoutNextFrame();
		}
		position();
	}

	function build():Void {
		var c = shown;
		while (rows.numChildren > 0)
			rows.removeChildAt(rows.numChildren - 1);
		built = [];
		heading.visible = c.heading != null;
		Style.setText(heading, c.heading == null ? "" : c.heading);
		var flagKey = specialKey(c);
		special.visible = showSpecial && flagKey != null;
		Style.setText(specialLabel, flagKey == null ? "" : flagKey);
		drawSpecialIcon(c);
		for (i in 0...c.rows.length)
			built.push(makeRow(c.rows[i], i));
		layout();
		relayoutNextFrame();
	}

	// The game's translator and font can change text widths after the
	// assignment; one more layout on the next frame settles them.
	function relayoutNextFrame():Void {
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
			d.fitLines(Style.DESCRIPTION_LINES);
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
					d.fitTo(Style.MAX_DURATION_WIDTH);
					row.addChild(d);
					var u = Style.field("unit", Style.SMALL_SIZE, Style.HUD_DIM);
					u.text = Labels.SECONDS;
					row.addChild(u);
				}
			default:
		}
		return row;
	}

	// The rows that fit the stage at the part's scale first (the value, weight
	// and carry weight rows are kept before any other), then the widths of
	// those: labels, values and durations each held to their share of the
	// card's width.
	function layout():Void {
		var pad = Style.PAD;
		var indent = 16.0;
		var c = shown;
		var headH = heading.visible || special.visible ? Math.max(heading.visible ? heading.height : 0, special.visible ? specialLabel.height : 0) : 0;
		var top = pad * 0.5 + headH;
		var heights = rowHeights(Style.DESCRIPTION_WIDTH);
		var show = chooseRows(heights, top + pad * 0.5);
		var valueW = 0.0, durW = 0.0;
		for (i in 0...built.length) {
			if (!show[i] || c.rows[i].kind == Description)
				continue;
			var row = built[i];
			var v = fieldOf(row, "value");
			v.fitTo(Style.MAX_VALUE_WIDTH);
			if (v.width > valueW)
				valueW = v.width;
			var d = fieldOf(row, "duration");
			if (d != null) {
				d.fitTo(Style.MAX_DURATION_WIDTH);
				var w = d.width + fieldOf(row, "unit").width + Style.COLUMN_GAP / 2;
				if (w > durW)
					durW = w;
			}
		}
		var maxInner = Style.MAX_WIDTH - pad * 2;
		var maxLabel = maxInner - Style.COLUMN_GAP - durW - valueW;
		var labelW = 0.0;
		for (i in 0...built.length) {
			var r = c.rows[i];
			if (!show[i] || r.kind == Description)
				continue;
			var ind = r.kind == Component || r.kind == Ammo ? indent : 0;
			var l = fieldOf(built[i], "label");
			l.fitTo(maxLabel - ind);
			if (l.width + ind > labelW)
				labelW = l.width + ind;
		}
		var specialW = special.visible ? 18 + specialLabel.width + Style.COLUMN_GAP : 0;
		if (special.visible && specialW > maxInner / 2) {
			specialLabel.fitTo(maxInner / 2 - 18 - Style.COLUMN_GAP);
			specialW = 18 + specialLabel.width + Style.COLUMN_GAP;
		}
		if (heading.visible)
			heading.fitTo(maxInner - specialW);
		var headW = (heading.visible ? heading.width : 0) + specialW;
		var inner = labelW + Style.COLUMN_GAP + durW + valueW;
		if (inner < headW)
			inner = headW;
		if (inner < Style.MIN_WIDTH)
			inner = Style.MIN_WIDTH;
		if (inner > maxInner)
			inner = maxInner;
		var y = pad * 0.5;
		if (heading.visible || special.visible) {
			heading.x = pad;
			heading.y = y;
			specialLabel.x = 18;
			// Its strokes stay inside the card even beside an empty label.
			specialIcon.y = Math.max(1, (specialLabel.height - 12) / 2);
			special.x = pad + inner - (18 + specialLabel.width);
			special.y = y;
			y += headH;
		}
		// Hidden, the icon still counts in the card's bounds.
		specialIcon.y = Math.max(1, specialIcon.y);
		rows.x = pad;
		rows.y = y;
		// The description wraps at the card's width now; if that makes it too
		// tall, the choice is made again.
		var heights2 = rowHeights(inner);
		var total = 0.0;
		for (i in 0...built.length)
			if (show[i])
				total += heights2[i];
		if (total > Style.STAGE_H / scale - top - pad * 0.5)
			show = chooseRows(heights2, top + pad * 0.5);
		heights = heights2;
		for (i in 0...built.length) {
			var row = built[i];
			var r = c.rows[i];
			if (r.kind == Description)
				continue;
			var label = fieldOf(row, "label");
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
		}
		while (rows.numChildren > 0)
			rows.removeChildAt(rows.numChildren - 1);
		var ry = 0.0;
		var hidden = c.unread;
		for (i in 0...built.length) {
			if (!show[i]) {
				hidden++;
				continue;
			}
			built[i].y = ry + (c.rows[i].kind == Description ? 4 : 0);
			rows.addChild(built[i]);
			ry += heights[i];
		}
		if (hidden > 0) {
			var ml = fieldOf(more, "label"), mv = fieldOf(more, "value");
			Style.setText(mv, Std.string(hidden));
			ml.fitTo(inner - Style.COLUMN_GAP - mv.width);
			mv.x = inner - mv.width;
			more.y = ry;
			rows.addChild(more);
			ry += Math.max(ml.height, mv.height) + Style.ROW_GAP;
		}
		boxW = inner + pad * 2;
		boxH = y + ry + pad * 0.5;
		Style.frame(graphics, boxW, boxH);
		position();
	}

	// Each row's height with the description wrapped at `width`.
	function rowHeights(width:Float):Array<Float> {
		var out = [];
		for (i in 0...built.length) {
			var row = built[i];
			var label = fieldOf(row, "label");
			if (shown.rows[i].kind == Description) {
				label.width = width;
				label.fitLines(Style.DESCRIPTION_LINES);
				out.push(4 + label.height + Style.ROW_GAP);
			} else
				out.push(Math.max(label.height, fieldOf(row, "value").height) + Style.ROW_GAP);
		}
		return out;
	}

	// Which rows fit in the stage's height at the part's scale, with `fixed`
	// pixels taken by the heading and the padding: the kept rows always, then
	// the others in order while they fit, leaving room for the "more" line.
	function chooseRows(heights:Array<Float>, fixed:Float):Array<Bool> {
		var c = shown;
		var room = Style.STAGE_H / scale - fixed;
		var total = 0.0;
		for (h in heights)
			total += h;
		var show = [for (i in 0...heights.length) true];
		if (total <= room && c.unread == 0)
			return show;
		var moreH = Math.max(fieldOf(more, "label").height, fieldOf(more, "value").height) + Style.ROW_GAP;
		var used = moreH;
		for (i in 0...heights.length)
			if (c.rows[i].isKept())
				used += heights[i];
		var full = false;
		for (i in 0...heights.length) {
			if (c.rows[i].isKept())
				continue;
			full = full || used + heights[i] > room;
			show[i] = !full;
			if (!full)
				used += heights[i];
		}
		return show;
	}

	// A card hangs left of its point, a gap away, with its top level with the
	// point, so that the crosshair and the game's prompts and container list on
	// its right stay clear; then it moves just enough to lie on the stage.
	function position():Void {
		Style.place(this, anchorX - Style.GAP, anchorY, 1, 0, boxW, boxH, scale);
	}

	static function fieldOf(s:Sprite, name:String):FitField {
		return cast s.getChildByName(name);
	}
}
