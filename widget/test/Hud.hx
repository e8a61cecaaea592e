import flash.display.DisplayObject;
import flash.display.DisplayObjectContainer;
import flash.display.Loader;
import flash.display.MovieClip;
import flash.display.Sprite;
import flash.events.Event;
import flash.events.IOErrorEvent;
import flash.external.ExternalInterface;
import flash.net.URLRequest;
import flash.system.ApplicationDomain;
import flash.system.LoaderContext;
import flash.text.Font;
import flash.text.TextField;
import flash.utils.Dictionary;

// Stands in for the game's font: the widget asks for "$MAIN_Font" by name.
// make_font.py keeps only the characters the test shows, so all are embedded.
@:font("build/widget/test/MAIN_Font.ttf")
class MainFont extends Font {}

// A stand-in for the game's HUD movie: the members the plugin and the widget
// rely on, the plugin's native functions, and the road the plugin takes to
// load the widget. The page drives it through ExternalInterface.
class Hud {
	static var root:Dynamic;
	static var quickContainer:Sprite;
	static var backdrop:Sprite;
	static var loader:Loader;
	static var translations:Dynamic = {};
	static var settings:Dynamic = null;
	static var frames = 0;
	static var raw = new Dictionary();
	static var shown = new Dictionary();
	static var font:Font;
	public static var nativeCalls:Dynamic = {getModSettings: 0, isInPowerArmorMode: 0, onModSettingChange: 0};

	static function main() {
		root = flash.Lib.current;
		Font.registerFont(MainFont);
		for (f in Font.enumerateFonts(false))
			if (f.fontName == "$MAIN_Font")
				font = f;
		var center = new MovieClip();
		center.name = "CenterGroup_mc";
		var cross = new Sprite();
		cross.name = "HUDCrosshair_mc";
		var g = cross.graphics;
		g.lineStyle(2, 0x12FF15);
		g.moveTo(-12, 0);
		g.lineTo(-4, 0);
		g.moveTo(4, 0);
		g.lineTo(12, 0);
		g.moveTo(0, -12);
		g.lineTo(0, -4);
		g.moveTo(0, 4);
		g.lineTo(0, 12);
		cross.x = 640;
		cross.y = 360;
		center.addChild(cross);
		untyped center.HUDCrosshair_mc = cross;
		// A scene behind the HUD, for the contrast of the widget's texts.
		backdrop = new Sprite();
		backdrop.name = "Backdrop";
		backdrop.visible = false;
		root.addChild(backdrop);
		root.addChild(center);
		quickContainer = standInContainerList();
		root.addChild(quickContainer);
		root.CenterGroup_mc = center;
		root.f4se = {plugins: {}};
		flash.Lib.current.addEventListener(Event.ENTER_FRAME, function(_) frames++);
		ExternalInterface.addCallback("lwInit", init);
		ExternalInterface.addCallback("lwCall", call);
		ExternalInterface.addCallback("lwCalls", calls);
		ExternalInterface.addCallback("lwBackdrop", showBackdrop);
		ExternalInterface.addCallback("lwState", state);
		ExternalInterface.addCallback("lwFrames", function(?x:Dynamic) return frames);
		ExternalInterface.addCallback("lwHasGlyphs", function(?text:String) return font != null && font.hasGlyphs(text));
		ExternalInterface.call("lwReady", font != null);
	}

	// withPlugin false: the movie runs as outside the game, without F4SE.
	static function init(?tr:Dynamic, ?initial:Dynamic, ?withPlugin:Dynamic):Void {
		translations = tr;
		settings = initial;
		if (withPlugin != false)
			root.f4se.plugins.Lanternwick = {
				getModSettings: function() {
					nativeCalls.getModSettings++;
					return settings;
				},
				isInPowerArmorMode: function() {
					nativeCalls.isInPowerArmorMode++;
					return false;
				},
				onModSettingChange: function() {
					nativeCalls.onModSettingChange++;
				}
			};
		// As the plugin does it: member first, then child, then load.
		loader = new Loader();
		root.LanternwickLoader = loader;
		root.addChild(loader);
		loader.contentLoaderInfo.addEventListener(Event.INIT, function(_) ExternalInterface.call("lwLoaded", ""));
		loader.contentLoaderInfo.addEventListener(IOErrorEvent.IO_ERROR, function(e) ExternalInterface.call("lwLoaded", "" + e));
		// The game's HUD has no Haxe classes; the widget's own must not meet ours.
		loader.load(new URLRequest("Lanternwick.swf"), new LoaderContext(false, new ApplicationDomain()));
	}

	// Where the game lists a container's items, right of the crosshair: bars
	// for the entries, one selected. Only the pictures show it.
	static function standInContainerList():Sprite {
		var list = new Sprite();
		list.name = "QuickContainer";
		var g = list.graphics;
		g.beginFill(0x000000, 0.4);
		g.drawRect(0, 0, 260, 200);
		g.endFill();
		for (i in 0...6) {
			g.lineStyle();
			g.beginFill(0x12FF15, i == 1 ? 0.8 : 0.25);
			g.drawRect(10, 34 + i * 27, i == 1 ? 240 : 120 + (i * 37) % 100, 18);
			g.endFill();
		}
		g.beginFill(0x12FF15, 0.5);
		g.drawRect(10, 8, 160, 16);
		g.endFill();
		list.x = 672;
		list.y = 240;
		list.visible = false;
		return list;
	}

	// Calls an entry point as the plugin does, by name on loader.content,
	// then plays the game's translator over the texts it set.
	static function call(?name:String, ?args:Array<Dynamic>, ?newSettings:Dynamic):String {
		if (newSettings != null)
			settings = newSettings;
		var content:Dynamic = loader.content;
		try {
			var f:Dynamic = untyped content[name];
			if (f == null)
				return "no entry point " + name;
			Reflect.callMethod(content, f, args == null ? [] : args);
			if (name == "onQuickContainerEnter" || name == "onQuickContainerLeave")
				quickContainer.visible = name == "onQuickContainerEnter";
		} catch (e:Dynamic) {
			return "error: " + e;
		}
		translate(cast loader.content);
		return "";
	}

	// Several calls in a row, with no frame between them.
	static function calls(?list:Array<Dynamic>):String {
		for (c in list) {
			var err = call(c.name, c.args, null);
			if (err != "")
				return err;
		}
		return "";
	}

	// color -1 hides the scene.
	static function showBackdrop(?color:Int):Void {
		var g = backdrop.graphics;
		g.clear();
		backdrop.visible = color >= 0;
		if (color >= 0) {
			g.beginFill(color);
			g.drawRect(0, 0, 1280, 720);
			g.endFill();
		}
	}

	static function translate(o:DisplayObject):Void {
		if (Std.isOfType(o, TextField)) {
			var tf:TextField = cast o;
			// A text other than the one last seen was set by the widget: a
			// key is translated; the widget's cut of the text it had (or that
			// text again) keeps what was assigned.
			var t = tf.text;
			if (untyped shown[tf] != t) {
				var was:String = untyped raw[tf];
				var whole:String = was == null ? null : (Reflect.hasField(translations, was) ? Reflect.field(translations, was) : was);
				if (t.length > 1 && t.charAt(0) == "$" && Reflect.hasField(translations, t)) {
					untyped raw[tf] = t;
					tf.text = Reflect.field(translations, t);
				} else if (whole == null || !(t == whole || isCut(t, whole)))
					untyped raw[tf] = t;
				untyped shown[tf] = tf.text;
			}
			return;
		}
		if (Std.isOfType(o, DisplayObjectContainer)) {
			var c:DisplayObjectContainer = cast o;
			for (i in 0...c.numChildren)
				translate(c.getChildAt(i));
		}
	}

	static function isCut(t:String, whole:String):Bool {
		return t.length > 0 && t.length <= whole.length && t.charAt(t.length - 1) == "\u2026" && whole.indexOf(t.substr(0, t.length - 1)) == 0;
	}

	static function state(?x:Dynamic):String {
		var crosshair:DisplayObject = root.CenterGroup_mc.HUDCrosshair_mc;
		var s = {
			crosshair: crosshair.visible,
			frameListeners: frameListeners(cast loader.content, []),
			natives: nativeCalls,
			hud: {QuickContainer: describe(quickContainer)},
			widget: describe(cast loader.content)
		};
		return haxe.Json.stringify(s);
	}

	// Display objects of the widget that still listen for every frame.
	static function frameListeners(o:DisplayObject, out:Array<String>):Array<String> {
		if (o.hasEventListener(Event.ENTER_FRAME) || o.hasEventListener(Event.EXIT_FRAME))
			out.push(o.name);
		if (Std.isOfType(o, DisplayObjectContainer)) {
			var c:DisplayObjectContainer = cast o;
			for (i in 0...c.numChildren)
				frameListeners(c.getChildAt(i), out);
		}
		return out;
	}

	static var ids = new Dictionary();
	static var nextId = 1;

	static function describe(o:DisplayObject):Dynamic {
		if (untyped ids[o] == null)
			untyped ids[o] = nextId++;
		var b = o.getBounds(root);
		var d:Dynamic = {
			name: o.name,
			id: untyped ids[o],
			visible: o.visible,
			x: o.x,
			y: o.y,
			scale: o.scaleX,
			alpha: o.alpha,
			bounds: [b.x, b.y, b.width, b.height]
		};
		if (Std.isOfType(o, TextField)) {
			var tf:TextField = cast o;
			d.text = tf.text;
			d.raw = untyped raw[tf];
			d.glyphs = font != null && font.hasGlyphs(tf.text);
			d.font = tf.getTextFormat().font;
		} else if (Std.isOfType(o, DisplayObjectContainer)) {
			var c:DisplayObjectContainer = cast o;
			d.children = [for (i in 0...c.numChildren) describe(c.getChildAt(i))];
		}
		return d;
	}
}
